#include "protocol/query_servers.h"

namespace veltmark {

void to_json(nlohmann::json& j, const QueryServersTask::Args& args) {
    j = positional::write(args.servers);
}

void from_json(const nlohmann::json& j, QueryServersTask::Args& args) {
    positional::read(j, args.servers);
    if (!args.servers.is_array())
        throw TaskArgumentsError("the servers must be a list, got " +
                                 std::string(args.servers.type_name()));
}

void QueryServersTask::run(ConnectionWrapper& connection, const Args& args) {
    steam_query::query_servers(connection, args.servers);
}

}  // namespace veltmark
