#pragma once
// Starting a program with administrator rights through the system's elevation
// prompt. Where no such prompt exists the program starts as the current user.
#include <optional>
#include <string>
#include <vector>

#include "platform/spawn.h"

namespace veltmark::platform {

// Starts the executable with the arguments (each passed in double quotes, as
// elevation_parameters gives them, on Windows). Nothing when the user declined
// the prompt; other failures throw std::system_error.
std::optional<ChildProcess> spawn_elevated(const std::string& executable,
                                           const std::vector<std::string>& args);

}  // namespace veltmark::platform
