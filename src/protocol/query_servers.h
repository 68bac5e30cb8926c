#pragma once
// The task that asks every game server for its player counts.
#include <nlohmann/json.hpp>

#include "game/steam_query.h"
#include "tasks/task_protocol.h"

namespace veltmark {

// Messages: progress ServerAnswers ("msg": "progress") after each answer, then
// the resolve ServerAnswers ("msg": "Done"). Command: message::TERMINATE.
struct QueryServersTask {
    static constexpr const char* function = "query_servers";
    static constexpr const char* action = "query_servers";

    struct Args {
        nlohmann::json servers = nlohmann::json::array();  // maps with "name", "ip", "port"
    };
    using Progress = steam_query::ServerAnswers;
    using Resolved = steam_query::ServerAnswers;

    static void run(ConnectionWrapper& connection, const Args& args);
};
// The list must be a list.
void to_json(nlohmann::json& j, const QueryServersTask::Args& args);
void from_json(const nlohmann::json& j, QueryServersTask::Args& args);

}  // namespace veltmark
