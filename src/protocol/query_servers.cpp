/*
 * Runs the server query over the task's addresses.
 */
#include "protocol/query_servers.h"

namespace veltmark {

void QueryServersTask::run(ConnectionWrapper& connection, const Args& args) {
    steam_query::query_servers(connection, args.servers);
}

}  // namespace veltmark
