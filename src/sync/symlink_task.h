#pragma once
// The "symlink_mod" task: a mod folder pointed at a copy that lies elsewhere.
#include <nlohmann/json.hpp>

#include "tasks/connection_wrapper.h"

namespace veltmark {

// args: mod folder path, real location. Resolves with the real location (also
// when the player kept the folder); an AdminRequiredError becomes a reject with its text.
void symlink_mod(ConnectionWrapper& connection, const nlohmann::json& args);

}  // namespace veltmark
