#pragma once
// Reusing a copy of a mod that already lies elsewhere on disk: the mod folder
// becomes a link (a junction) to it.
#include <functional>
#include <string>

#include "sync/yes_no_question.h"

namespace veltmark {

// Answers a question of the player's: true for yes.
using AskYesNo = std::function<bool(const YesNoQuestion& question)>;

// The question asked before a non-empty folder goes with everything in it.
YesNoQuestion folder_deletion_question(const std::string& mod_folder);

// Makes mod_folder a link to real_location. A non-empty folder in the way is
// deleted only after ask answered yes to folder_deletion_question (links
// inside it are removed as links); false when it answered no, nothing then
// changed. Read-only
// files in the reused copy are made writable. When a step fails, the link is
// taken away again and the failure goes on: AdminRequiredError for what the
// player can fix, std::system_error otherwise.
bool symlink_mod(const std::string& mod_folder, const std::string& real_location,
                 const AskYesNo& ask);

}  // namespace veltmark
