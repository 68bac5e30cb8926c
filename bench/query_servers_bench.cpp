// Wall time of the "query_servers" task with its shipped time limits, over 10
// loopback game servers that answer at once and over 10 that never answer.
// There is no other tool for this query, so the reference figure is the bound
// each run must stay within.
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "game/steam_query.h"
#include "support/fakes/fake_a2s_server.h"
#include "tasks/message_pipe.h"

using namespace veltmark;
using test::FakeA2SServer;

namespace {

double run(const FakeA2SServer::Options& options, nlohmann::json& final_answers) {
    std::vector<std::unique_ptr<FakeA2SServer>> servers;
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 10; ++i) {
        servers.push_back(std::make_unique<FakeA2SServer>(options));
        list.push_back({{"name", "Server " + std::to_string(i)},
                        {"ip", "127.0.0.1"},
                        {"port", servers.back()->game_port()}});
    }
    auto [task_end, ui_end] = make_queue_pipe();
    ConnectionWrapper connection("query_servers", task_end, true);
    const auto start = std::chrono::steady_clock::now();
    steam_query::query_servers(connection, list);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (Received r = ui_end->try_receive(); r.status == ReceiveStatus::message;
         r = ui_end->try_receive())
        final_answers = r.message["data"]["server_data"];
    return seconds;
}

void report(const char* name, double seconds, double bound, const nlohmann::json& answers) {
    std::printf("%-28s %6.3f s   bound %6.3f s   ratio %.2f   answers %s\n", name, seconds, bound,
                seconds / bound, answers.dump().c_str());
}

}  // namespace

int main() {
    spdlog::set_level(spdlog::level::critical);
    using namespace steam_query;
    const double attempt =
        std::chrono::duration<double>(CONNECTION_TIMEOUT + MAX_SLEEP_TIMEOUT).count();
    const double pause = std::chrono::duration<double>(MAX_SLEEP_TIMEOUT).count();

    nlohmann::json answers;
    report("10 answering servers:", run(FakeA2SServer::answering(12, 64), answers), 1.0, answers);
    report("10 silent servers:", run(FakeA2SServer::silent(), answers),
           CONNECTIONS_ATTEMPTS * attempt + (CONNECTIONS_ATTEMPTS - 1) * pause, answers);
    return 0;
}
