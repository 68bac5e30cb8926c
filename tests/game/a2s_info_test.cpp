/*
 * Tests parse_a2s_reply and query_a2s_info against FakeA2SServer. The parser turns one datagram
 * into either an A2SInfo or an A2SChallenge, and throws ServerQueryError on anything malformed.
 * The query sends a request, answers a challenge by asking again with its number, and gives up at
 * the time limit. That limit also bounds the host look-up, which can be swapped through a
 * HostLookup. Each fake counts the requests it got, so the tests can see how many times the client
 * asked.
 */
#include "game/a2s_info.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "support/fakes/fake_a2s_server.h"

namespace veltmark {
namespace {

using test::FakeA2SServer;
using namespace std::chrono_literals;

// Copies the view into an owned string, so literal bytes can be joined to other strings with +.
std::string bytes(std::string_view s) {
    return std::string(s);
}

TEST(A2SReply, ParsesTheInfoReplyAndTheChallenge) {
    // std::get throws if the parser returned the other variant alternative, so this also checks
    // the reply's kind.
    auto info =
        std::get<A2SInfo>(parse_a2s_reply(FakeA2SServer::info_reply("Veltmark #1", 12, 64)));
    EXPECT_EQ(info.name, "Veltmark #1");
    EXPECT_EQ(info.map, "Altis");
    EXPECT_EQ(info.players, 12);
    EXPECT_EQ(info.max_players, 64);

    // Counts above 127 check that each one-byte count is read unsigned.
    auto full = std::get<A2SInfo>(parse_a2s_reply(FakeA2SServer::info_reply("x", 200, 255)));
    EXPECT_EQ(full.players, 200);
    EXPECT_EQ(full.max_players, 255);

    // Four header bytes, the type letter, then exactly four bytes of challenge number, which the
    // parser keeps as raw bytes.
    auto challenge =
        std::get<A2SChallenge>(parse_a2s_reply(bytes("\xFF\xFF\xFF\xFF"
                                                     "A\x01\x02\x03\x04")));
    EXPECT_EQ(challenge.number, "\x01\x02\x03\x04");
}

TEST(A2SReply, RefusesEveryMalformedReply) {
    const std::string info = FakeA2SServer::info_reply("Name", 1, 2);
    // The counts sit right after the application id, which follows the four strings.
    const size_t counts = info.find("Arma 3") + 7 + 2;
    // Each case breaks one part of an otherwise valid reply: the header, the type letter, the
    // challenge length, a string terminator, or the two count bytes.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"short header", bytes("\xFF\xFF\xFF")},
        {"header only", bytes("\xFF\xFF\xFF\xFF")},
        {"bad header", bytes("\xFF\xFF\xFF\x00"
                             "I") +
                           info.substr(5)},
        {"split reply", bytes("\xFE\xFF\xFF\xFF"
                              "I") +
                            info.substr(5)},
        {"unknown type", bytes("\xFF\xFF\xFF\xFF"
                               "m") +
                             info.substr(5)},
        {"short challenge", bytes("\xFF\xFF\xFF\xFF"
                                  "A\x01\x02\x03")},
        {"unterminated name", bytes("\xFF\xFF\xFF\xFF"
                                    "I\x11"
                                    "Name without end")},
        {"no counts", info.substr(0, counts)},
        {"no maximum", info.substr(0, counts + 1)},
    };
    // The case name is streamed so a failure shows which datagram slipped through.
    for (const auto& [name, datagram] : cases) {
        EXPECT_THROW(parse_a2s_reply(datagram), ServerQueryError) << name;
    }
    // Everything after the maximum is optional.
    EXPECT_EQ(std::get<A2SInfo>(parse_a2s_reply(info.substr(0, counts + 2))).max_players, 2);
}

TEST(A2SQuery, AsksTheServerAndReadsItsCounts) {
    // Starts from the fake's ready-made options and only renames the server.
    auto options = FakeA2SServer::answering(0, 64);
    options.name = "Empty";
    FakeA2SServer server(options);
    const A2SInfo info = query_a2s_info("127.0.0.1", server.port(), 2s);
    EXPECT_EQ(info.name, "Empty");
    EXPECT_EQ(info.players, 0);
    EXPECT_EQ(info.max_players, 64);
    // A server that answers straight away is asked exactly once.
    EXPECT_EQ(server.requests(), 1);
}

TEST(A2SQuery, AnswersAChallengeByAskingAgainWithIt) {
    FakeA2SServer server(FakeA2SServer::challenging(7, 40));
    const A2SInfo info = query_a2s_info("localhost", server.port(), 2s);
    EXPECT_EQ(info.players, 7);
    EXPECT_EQ(info.max_players, 40);
    // The first request draws the challenge and the second carries it, so two requests and one
    // with a challenge.
    EXPECT_EQ(server.requests(), 2);
    EXPECT_EQ(server.requests_with_challenge(), 1);
}

TEST(A2SQuery, ASilentServerOrOneThatOnlyEverSendsChallengesFailsAtTheTimeOut) {
    FakeA2SServer silent(FakeA2SServer::silent());
    FakeA2SServer endless(
        FakeA2SServer::garbled(bytes("\xFF\xFF\xFF\xFF"
                                     "A\x01\x02\x03\x04")));
    // A silent server is asked once and then waited on. A server that only sends challenges is
    // asked again after each one, until the deadline ends the loop.
    for (auto* server : {&silent, &endless}) {
        const auto start = std::chrono::steady_clock::now();
        try {
            query_a2s_info("127.0.0.1", server->port(), 300ms);
            FAIL() << "no error";
        } catch (const ServerQueryError& e) {
            EXPECT_STREQ(e.what(), "timed out");
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // The lower bound shows the query waited the full limit; the upper one shows it did not
        // hang.
        EXPECT_GE(elapsed, 300ms);
        EXPECT_LT(elapsed, 10s);
    }
    EXPECT_EQ(silent.requests(), 1);
    EXPECT_GT(endless.requests(), 1);
}

TEST(A2SQuery, GarbageAndAClosedPortFailWithoutWaitingForTheTimeOut) {
    FakeA2SServer garbage(FakeA2SServer::garbled("HTTP/1.0 400 Bad Request\r\n"));
    // Binding port 0 lets the system pick a free port. The socket closes when the block ends, so
    // the port is free again when it is queried.
    std::uint16_t closed_port;
    {
        boost::asio::io_context io;
        boost::asio::ip::udp::socket probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        closed_port = probe.local_endpoint().port();
    }
    for (auto port : {garbage.port(), closed_port}) {
        const auto start = std::chrono::steady_clock::now();
        // The 20 s limit is far above the 10 s bound, so passing means the failure came from the
        // reply or the socket, not the timer.
        EXPECT_THROW(query_a2s_info("127.0.0.1", port, 20s), ServerQueryError);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    }
    // Garbage ends the query at once, with no second request.
    EXPECT_EQ(garbage.requests(), 1);
}

TEST(A2SQuery, ASlowNameLookUpCountsAgainstTheTimeOut) {
    // A resolver that answers only when the test lets it, long after the limit.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    // Shared ownership keeps the mutex and condition alive for a look-up still blocked after the
    // query has returned.
    auto gate = std::make_shared<Gate>();
    const HostLookup slow = [gate](const std::string&) {
        std::unique_lock lock(gate->mutex);
        // Without the gate opening, the look-up would block for 30 s, far past the 300 ms limit.
        gate->opened.wait_for(lock, 30s, [&] { return gate->open; });
        return std::vector<std::string>{"127.0.0.1"};
    };
    FakeA2SServer server(FakeA2SServer::answering(3, 10));
    const auto start = std::chrono::steady_clock::now();
    try {
        query_a2s_info("game.example", server.port(), 300ms, slow);
        ADD_FAILURE() << "no error";
    } catch (const ServerQueryError& e) {
        EXPECT_STREQ(e.what(), "timed out");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // No request is sent when the name never resolved in time.
    EXPECT_EQ(server.requests(), 0);
    {
        std::lock_guard lock(gate->mutex);
        // Set under the lock so the waiting look-up cannot miss the change; it then returns
        // instead of waiting out its 30 s.
        gate->open = true;
    }
    gate->opened.notify_all();

    // A look-up in time gives the address the query is sent to.
    const HostLookup quick = [](const std::string& host) {
        // The host reaches the look-up unchanged, and the address it gives is where the query
        // goes.
        EXPECT_EQ(host, "game.example");
        return std::vector<std::string>{"127.0.0.1"};
    };
    EXPECT_EQ(query_a2s_info("game.example", server.port(), 2s, quick).players, 3);
}

TEST(A2SQuery, AnUnknownHostFails) {
    // The .invalid suffix never resolves, so the default look-up fails and this must surface as
    // ServerQueryError.
    EXPECT_THROW(query_a2s_info("no-such-host.invalid", 2303, 1s), ServerQueryError);
}

}  // namespace
}  // namespace veltmark
