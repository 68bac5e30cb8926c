#pragma once
// What the install screen's status lines say of a running sync.
#include <QString>
#include <nlohmann/json.hpp>

#include "sync/sync_progress.h"

namespace veltmark {

// The line with how much of how much has arrived ("· 12.0 of 40.0 MB"),
// while the sync gives both amounts and is not done.
QString with_amounts(const QString& text, const SyncProgress& progress, double percentage);

// The mods being worked on, each with its own share done when the sync gives
// it ("@bravo 65%").
nlohmann::json mods_with_fractions(const SyncProgress& progress);

// The secondary status line: a text, or a list of names joined by " / "
// without their "@"; anything else is no line.
QString secondary_status(const nlohmann::json& secondary);

}  // namespace veltmark
