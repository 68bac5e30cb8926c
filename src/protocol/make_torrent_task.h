#pragma once
// The task that makes new torrents for the changed mods of an administrator
// and publishes them with metadata.json on the master server.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "publish/make_torrent.h"
#include "sync/mod.h"
#include "sync/yes_no_question.h"
#include "tasks/task_protocol.h"

namespace veltmark {

// Messages: progress {"msg"} ("Creating file: <name>" with the share of the
// mods gone through, then each publishing step with 1); once torrents were
// made, YES_NO_QUESTION (YesNoQuestion, title CONFIRM_UPLOAD_TITLE) as a
// special message; then a resolve MadeTorrents or a reject ({"msg"} or the
// protected call's {"details"}).
// Commands: YES_NO_ANSWER (YesNoAnswer), message::TERMINATE (ends the task
// at the question with nothing published and nothing sent).
struct MakeTorrentTask {
    static constexpr const char* function = "make_torrent";
    static constexpr const char* action = "make_torrent";

    struct Args {
        std::string launcher_directory;
        std::vector<Mod> mods;  // the selected mods, then the launcher record when there is one
        // In the order they travel.
        static constexpr auto members = std::tuple{&Args::launcher_directory, &Args::mods};
    };
    using Question = YesNoQuestion;
    using Answer = YesNoAnswer;
    using Resolved = MadeTorrents;
    static constexpr const char* question = YES_NO_QUESTION;
    static constexpr const char* answer = YES_NO_ANSWER;

    static void run(ConnectionWrapper& connection, const Args& args);
};

}  // namespace veltmark
