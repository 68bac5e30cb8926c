#pragma once
// The task that readies every mod folder and offers the player the copies of
// missing mods that it finds on disk.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sync/mod.h"
#include "sync/preparer.h"
#include "sync/yes_no_question.h"
#include "tasks/task_protocol.h"

namespace veltmark {

// Messages: progress TaskText (with an empty "log" list) while it works; the
// questions, as special messages (MessageHandler): MOD_FOUND_QUESTION
// (ModFound), MISSING_MODS_QUESTION (the folder names) and, before a link
// replaces a folder that is not empty, YES_NO_QUESTION (YesNoQuestion); then a
// resolve with null or a reject TaskText.
// Commands: MOD_REUSE_COMMAND (ModReuse), MOD_SEARCH_COMMAND (ModSearch),
// YES_NO_ANSWER (YesNoAnswer), message::TERMINATE.
struct PrepareAllTask {
    static constexpr const char* function = "prepare_all";
    static constexpr const char* action = "prepare_all";

    struct Args {
        std::vector<Mod> mods;      // base and selected server's mods
        std::vector<Mod> all_mods;  // base and every server's mods
        std::string mods_directory;
        // In the order they travel.
        static constexpr auto members =
            std::tuple{&Args::mods, &Args::all_mods, &Args::mods_directory};
    };
    using FoundQuestion = ModFound;
    using ReuseAnswer = ModReuse;
    using SearchAnswer = ModSearch;
    using Question = YesNoQuestion;
    using Answer = YesNoAnswer;

    static void run(ConnectionWrapper& connection, const Args& args);
};

}  // namespace veltmark
