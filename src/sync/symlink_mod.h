#pragma once
// Reusing a copy of a mod that already lies elsewhere on disk: the mod folder
// becomes a link (a junction) to it.
#include <string>

namespace veltmark {

// Makes mod_folder a link to real_location. A non-empty folder in the way is
// deleted only after the player said yes (links inside it are removed as
// links); false when the player said no, nothing then changed. Read-only
// files in the reused copy are made writable. When a step fails, the link is
// taken away again and the failure goes on: AdminRequiredError for what the
// player can fix, std::system_error otherwise.
bool symlink_mod(const std::string& mod_folder, const std::string& real_location);

}  // namespace veltmark
