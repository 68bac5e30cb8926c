#pragma once
// The "symlink_mod" task: a mod folder pointed at a copy that lies elsewhere.
#include <string>

#include "tasks/connection_wrapper.h"

namespace veltmark {

// The task "symlink_mod". The question before a non-empty folder is deleted
// goes to the user interface through the pipe (ask_yes_no). Resolves with the
// real location (also when the player kept the folder); an AdminRequiredError
// becomes a reject with its text.
void symlink_mod(ConnectionWrapper& connection, const std::string& mod_folder,
                 const std::string& real_location);

}  // namespace veltmark
