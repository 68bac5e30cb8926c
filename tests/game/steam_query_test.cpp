#include "game/steam_query.h"

#include <gtest/gtest.h>

#include <thread>

#include "game/a2s_info.h"
#include "support/fakes/fake_a2s_server.h"
#include "support/log_capture.h"
#include "tasks/message_pipe.h"

namespace veltmark::steam_query {
namespace {

using nlohmann::json;
using test::FakeA2SServer;
using namespace std::chrono_literals;

// Short query timings, so that a silent server's three attempts end quickly; the concurrency test
// passes a longer first value so that its delayed answers still arrive.
const QueryTimings FAST{std::chrono::milliseconds(300), std::chrono::milliseconds(20)};

// The JSON a server entry has before it is converted to ServerAddress. The port is the fake's game
// port, and the query goes to the port one above it. The password "secret" is checked to be absent
// from every log.
json server_json(const std::string& name, const FakeA2SServer& fake) {
    return {{"name", name},          {"ip", "127.0.0.1"},    {"port", fake.game_port()},
            {"password", "secret"},  {"teamspeak", nullptr}, {"battleye", true},
            {"mods", json::array()}, {"selected", false},    {"background", nullptr}};
}

// The task side of a queue pipe, with the UI end kept for reading and commands.
struct Channel {
    // Both ends come from one queue pipe. The task end is wrapped as the "query_servers"
    // connection, which is the action progress_answers expects, and the UI end is kept for reading
    // and for sending commands.
    Channel() {
        auto [task_end, ui_end] = make_queue_pipe();
        ui = ui_end;
        connection = std::make_unique<ConnectionWrapper>("query_servers", task_end, true);
    }
    // Reads without blocking until try_receive gives any status other than a message, and returns
    // what came in arrival order, or nothing if the queue is empty.
    std::vector<json> drain() {
        std::vector<json> out;
        while (true) {
            auto r = ui->try_receive();
            if (r.status != ReceiveStatus::message) return out;
            out.push_back(r.message);
        }
    }
    std::shared_ptr<MessagePipe> ui;
    std::unique_ptr<ConnectionWrapper> connection;
};

// Skips every message that is not a progress report. For each report it checks the fixed fields
// and keeps server_data, one "players/max" text per server in list order. EXPECT_EQ inside the
// helper marks a bad report as a failure without stopping the test.
std::vector<std::vector<std::string>> progress_answers(const std::vector<json>& messages) {
    std::vector<std::vector<std::string>> out;
    for (const auto& m : messages) {
        if (m.at("status") != "progress") continue;
        EXPECT_EQ(m.at("action"), "query_servers");
        EXPECT_EQ(m.at("percentage"), 0.0);
        EXPECT_EQ(m.at("data").at("msg"), "progress");
        out.push_back(m.at("data").at("server_data").get<std::vector<std::string>>());
    }
    return out;
}

// The query port is the game port plus one, from an integer or from decimal text with surrounding
// spaces. For example, 65534 gives 65535, while 65535 throws because 65536 is not a port.
// Negative, fractional, partly numeric, empty, null and array values throw ServerQueryError.
TEST(QueryPort, IsTheGamePortPlusOneFromANumberOrItsText) {
    EXPECT_EQ(query_port(2302), 2303);
    EXPECT_EQ(query_port("2302"), 2303);
    EXPECT_EQ(query_port(" 2302 "), 2303);
    EXPECT_EQ(query_port(0), 1);
    EXPECT_EQ(query_port(65534), 65535);
    for (const json& bad : {json(-1), json(65535), json("abc"), json(""), json("23a"), json("-5"),
                            json(2302.5), json(nullptr), json::array()}) {
        EXPECT_THROW(query_port(bad), ServerQueryError) << bad.dump();
    }
}

TEST(QueryServer, AnswersCountsOrUnknownAndLogsEachFailureTwice) {
    FakeA2SServer empty(FakeA2SServer::answering(0, 64));
    FakeA2SServer silent(FakeA2SServer::silent());
    test::LogCapture log;
    // The index passed in comes back unchanged in the result, here 4 with "0/64". The log shows
    // the fake's own listening port, which is the query port, not the game port from the JSON.
    EXPECT_EQ(query_server(4, server_json("Alpha", empty).get<ServerAddress>(), FAST),
              std::make_pair(std::size_t{4}, std::string("0/64")));
    EXPECT_TRUE(log.contains("query_server: [4] Querying server Alpha at 127.0.0.1:" +
                             std::to_string(empty.port())));

    // A silent server ends in a timeout. Its failure is logged twice: a short "Exception
    // encountered" line and a "details" line naming the exception type.
    EXPECT_EQ(query_server(1, server_json("Bravo", silent).get<ServerAddress>(), FAST).second,
              RESPONSE_UNKNOWN);
    EXPECT_TRUE(log.contains("query_server: [1] Exception encountered: timed out"));
    EXPECT_TRUE(log.contains(
        "query_server: [1] Exception details: veltmark::ServerQueryError('timed out')"));

    // The text port converts to a ServerAddress without error and fails only when the query is
    // made. The error text quotes the value as JSON, with its quote marks.
    json bad_port = server_json("Charlie", empty);
    bad_port["port"] = "twenty";
    EXPECT_EQ(query_server(2, bad_port.get<ServerAddress>(), FAST).second, RESPONSE_UNKNOWN);
    EXPECT_TRUE(
        log.contains("query_server: [2] Exception encountered: Invalid game port: \"twenty\""));
    EXPECT_FALSE(log.contains("secret"));
}

// Six servers. Alpha answers at once and Bravo answers after its challenge. Charlie ignores the
// first request. Delta is silent, Echo sends unusable bytes and Foxtrot has a port that does not
// parse. The test expects only servers still without counts to be asked again, with at most three
// attempts.
TEST(QueryServers, AsksUntilAnsweredAtMostThreeTimesAndReportsAfterEveryAnswer) {
    FakeA2SServer full(FakeA2SServer::answering(12, 64));
    FakeA2SServer challenging(FakeA2SServer::challenging(0, 64));
    auto late_options = FakeA2SServer::answering(5, 10);
    late_options.ignore_first = 1;
    FakeA2SServer late(late_options);
    FakeA2SServer silent(FakeA2SServer::silent());
    // Echo answers every request with these fixed bytes. The test expects no counts from them, so
    // Echo is asked in all three attempts.
    FakeA2SServer garbage(
        FakeA2SServer::garbled("\xFF\xFF\xFF\xFF"
                               "I\x11"));
    json bad_port = server_json("Foxtrot", full);
    bad_port["port"] = "none";
    const json servers = {server_json("Alpha", full),   server_json("Bravo", challenging),
                          server_json("Charlie", late), server_json("Delta", silent),
                          server_json("Echo", garbage), bad_port};

    Channel channel;
    test::LogCapture log;
    run_query_servers(*channel.connection, servers.get<std::vector<ServerAddress>>(), FAST);
    const auto messages = channel.drain();

    // One first report, then one per answer: 6 in the first attempt, 4 in the second, 3 in the
    // third.
    const auto progress = progress_answers(messages);
    // Worked count: attempt one asks all 6 and Alpha and Bravo answer. Attempt two asks Charlie,
    // Delta, Echo and Foxtrot, which is 4, and Charlie answers. Attempt three asks the last 3.
    // That makes 1 + 6 + 4 + 3 = 14 reports. Bravo's two requests must both fall in attempt one,
    // or attempt two would hold five.
    ASSERT_EQ(progress.size(), 1u + 6 + 4 + 3);
    EXPECT_EQ(progress.front(), std::vector<std::string>(6, "?/?"));
    // Each report after the first differs from the one before in at most one server, since a
    // report is sent per single answer.
    for (size_t i = 1; i < progress.size(); ++i) {
        int changed = 0;
        for (size_t s = 0; s < 6; ++s) changed += progress[i][s] != progress[i - 1][s];
        EXPECT_LE(changed, 1) << "message " << i;
    }
    bool late_seen = false;
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i][3], "?/?");
        EXPECT_EQ(progress[i][4], "?/?");
        EXPECT_EQ(progress[i][5], "?/?");
        // The late server is unknown through all of the first attempt (the first 7 reports).
        if (i <= 6) {
            EXPECT_EQ(progress[i][2], "?/?") << "message " << i;
        }
        late_seen = late_seen || progress[i][2] == "5/10";
    }
    EXPECT_TRUE(late_seen);
    EXPECT_EQ(progress.back(),
              (std::vector<std::string>{"12/64", "0/64", "5/10", "?/?", "?/?", "?/?"}));

    // The last message is the resolve. There, servers still unknown turn from "?/?" into "-/-",
    // while the last progress report still shows "?/?".
    ASSERT_EQ(messages.back().at("status"), "resolve");
    EXPECT_EQ(
        messages.back().at("data"),
        (json{{"msg", "Done"}, {"server_data", {"12/64", "0/64", "5/10", "-/-", "-/-", "-/-"}}}));

    // Foxtrot never reaches a socket, so it has no request count to check. Delta and Echo show the
    // three-attempt limit, and Charlie shows that a second attempt follows an unanswered first.
    EXPECT_EQ(full.requests(), 1);
    EXPECT_EQ(challenging.requests(), 2);
    EXPECT_EQ(late.requests(), 2);
    EXPECT_EQ(silent.requests(), 3);
    EXPECT_EQ(garbage.requests(), 3);
    EXPECT_TRUE(log.contains("query_servers: Querying servers: [Alpha (127.0.0.1:"));
    EXPECT_TRUE(log.contains("query_servers: Players: 12/64"));
    EXPECT_TRUE(log.contains("query_servers: Players: ?/?"));
    EXPECT_FALSE(log.contains("secret"));
}

// With no servers the task still sends its first report and its resolve, each with an empty
// server_data array, and nothing else.
TEST(QueryServers, AnEmptyListGivesOneProgressAndTheResolve) {
    Channel channel;
    run_query_servers(*channel.connection, {}, FAST);
    const auto messages = channel.drain();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].at("data"), (json{{"msg", "progress"}, {"server_data", json::array()}}));
    EXPECT_EQ(messages[1].at("status"), "resolve");
    EXPECT_EQ(messages[1].at("data"), (json{{"msg", "Done"}, {"server_data", json::array()}}));
}

// One fast server and three silent ones. The task runs on its own thread while this thread acts as
// the UI. It waits for the fast answer, then sends "terminate".
TEST(QueryServers, TerminateEndsTheTaskAfterTheResultInHandAndStillResolves) {
    FakeA2SServer fast(FakeA2SServer::answering(3, 40));
    std::vector<std::unique_ptr<FakeA2SServer>> silent;
    json servers = {server_json("Fast", fast)};
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<FakeA2SServer>(FakeA2SServer::silent()));
        servers.push_back(server_json("Silent " + std::to_string(i), *silent.back()));
    }

    Channel channel;
    test::LogCapture log;
    std::thread task([&] {
        run_query_servers(*channel.connection, servers.get<std::vector<ServerAddress>>(), FAST);
    });
    std::vector<json> messages;
    // Wait for the fast server's answer, then ask for termination.
    while (messages.size() < 2) {
        auto more = channel.drain();
        messages.insert(messages.end(), more.begin(), more.end());
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(messages[1].at("data").at("server_data")[0], "3/40");
    // Sent on the UI end, where the task reads its commands.
    channel.ui->send({{"command", "terminate"}, {"params", nullptr}});
    task.join();
    auto rest = channel.drain();
    messages.insert(messages.end(), rest.begin(), rest.end());

    ASSERT_EQ(messages.back().at("status"), "resolve");
    // The result already in hand is kept, and the servers without answers read "-/-". Each silent
    // server was asked exactly once, so termination also stops any further attempts.
    EXPECT_EQ(messages.back().at("data").at("server_data"), (json{"3/40", "-/-", "-/-", "-/-"}));
    for (const auto& s : silent) EXPECT_EQ(s->requests(), 1);
    EXPECT_TRUE(log.contains("query_servers wants termination"));
    EXPECT_TRUE(log.contains("query_servers: Received termination request. Stopping..."));
    EXPECT_TRUE(log.contains("query_servers: Received termination request. Stopping... (2)"));
}

// Twelve servers, each delaying its answer by 300 ms. All of them report to one shared probe,
// which records the highest number of requests being served at the same time.
TEST(QueryServers, NoMoreThanTenQueriesAreInFlight) {
    auto probe = std::make_shared<test::ConcurrencyProbe>();
    std::vector<std::unique_ptr<FakeA2SServer>> fakes;
    json servers = json::array();
    for (int i = 0; i < 12; ++i) {
        auto options = FakeA2SServer::answering(i, 20);
        options.delay = 300ms;
        options.probe = probe;
        fakes.push_back(std::make_unique<FakeA2SServer>(options));
        servers.push_back(server_json("S" + std::to_string(i), *fakes.back()));
    }
    Channel channel;
    // The longer first timing lets answers delayed by 300 ms arrive even for servers that wait for
    // a free slot.
    run_query_servers(*channel.connection, servers.get<std::vector<ServerAddress>>(),
                      {std::chrono::milliseconds(2000), std::chrono::milliseconds(20)});
    const auto messages = channel.drain();
    // The peak equals the pool size, so the pool was filled but never exceeded. The twelfth server
    // still gets its answer after waiting for a slot.
    EXPECT_EQ(probe->max(), POOL_PROCESSES);
    EXPECT_EQ(messages.back().at("data").at("server_data")[11], "11/20");
}

TEST(QueryServers, TheTaskTakesTheServerListWithNumberOrTextPorts) {
    FakeA2SServer server(FakeA2SServer::answering(3, 40));
    auto as_text = server_json("Text port", server);
    as_text["port"] = std::to_string(server.game_port());
    Channel channel;
    // query_servers takes no timings here, and a numeric port and its decimal text both give the
    // same server's counts.
    query_servers(
        *channel.connection,
        json::array({server_json("Alpha", server), as_text}).get<std::vector<ServerAddress>>());
    const auto messages = channel.drain();
    EXPECT_EQ(messages.back().at("data").at("server_data"), (json{"3/40", "3/40"}));

    // A list entry that is a number rather than an object fails during conversion with
    // std::invalid_argument.
    EXPECT_THROW((void)json::array({42}).get<std::vector<ServerAddress>>(), std::invalid_argument);
}

}  // namespace
}  // namespace veltmark::steam_query
