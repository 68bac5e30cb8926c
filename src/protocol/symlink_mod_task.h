#pragma once
// The task that makes a mod folder a link to a copy that lies elsewhere.
#include <nlohmann/json.hpp>
#include <string>

#include "sync/symlink_task.h"
#include "sync/yes_no_question.h"
#include "tasks/task_protocol.h"

namespace veltmark {

// Messages: before a folder that is not empty is deleted, the special message
// YES_NO_QUESTION (YesNoQuestion); then a resolve with the real location (a
// text; also when the player said no) or a reject TaskText.
// Commands: YES_NO_ANSWER (YesNoAnswer), message::TERMINATE (answers no).
struct SymlinkModTask {
    static constexpr const char* function = "symlink_mod";
    static constexpr const char* action = "symlink_mod";

    struct Args {
        std::string mod_folder;
        std::string real_location;
        // In the order they travel.
        static constexpr auto members = std::tuple{&Args::mod_folder, &Args::real_location};
    };
    using Question = YesNoQuestion;
    using Answer = YesNoAnswer;
    using Resolved = std::string;
    static constexpr const char* question = YES_NO_QUESTION;
    static constexpr const char* answer = YES_NO_ANSWER;

    static void run(ConnectionWrapper& connection, const Args& args);
};

}  // namespace veltmark
