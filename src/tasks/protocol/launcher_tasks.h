#pragma once
// The background tasks of this executable, one protocol each.
#include "tasks/protocol/check_mods.h"
#include "tasks/protocol/download_description.h"
#include "tasks/protocol/make_torrent.h"
#include "tasks/protocol/prepare_all.h"
#include "tasks/protocol/query_servers.h"
#include "tasks/protocol/symlink_mod.h"
#include "tasks/protocol/sync.h"
#include "tasks/task_table.h"

namespace veltmark {

// Every task a child of this executable runs (and, in development builds, the
// diagnostic tasks).
const TaskTable& launcher_task_table();

}  // namespace veltmark
