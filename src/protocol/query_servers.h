#pragma once
// The task that asks every game server for its player counts.
#include <vector>

#include "game/steam_query.h"
#include "tasks/task_protocol.h"

namespace veltmark {

// Messages: progress ServerAnswers ("msg": "progress") after each answer, then
// the resolve ServerAnswers ("msg": "Done"). Command: message::TERMINATE.
struct QueryServersTask {
    static constexpr const char* function = "query_servers";
    static constexpr const char* action = "query_servers";

    struct Args {
        std::vector<steam_query::ServerAddress> servers;
        static constexpr auto members = std::tuple{&Args::servers};
    };
    using Progress = steam_query::ServerAnswers;
    using Resolved = steam_query::ServerAnswers;

    static void run(ConnectionWrapper& connection, const Args& args);
};

}  // namespace veltmark
