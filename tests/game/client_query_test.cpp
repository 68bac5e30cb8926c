/*
 * Tests ClientQuery's parsing of status lines and key=value tokens, and the whole exchange
 * get_TS_servers_connected carries out against a FakeClientQueryServer on loopback.
 * TeamspeakClient scripts a reply for each command, keeps track of authentication and the selected
 * tab, and can cut replies into pieces so that reassembly is exercised. The exchange tests check
 * the command order, the returned addresses and the log lines, which must never hold the key. They
 * also cover a client without auth, a missing or wrong key, silence, a slow reply and a closed
 * connection. The connect tests tell an immediate refusal apart from an unanswered attempt that
 * times out.
 */
#include "game/client_query.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "support/fakes/fake_clientquery_server.h"
#include "support/log_capture.h"

namespace veltmark {
namespace {

using test::FakeClientQueryServer;
using Pieces = FakeClientQueryServer::Pieces;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The only key the scripted client accepts. Tests check that no log line ever contains it.
const std::string API_KEY = "A1B2-C3D4-E5F6-G7H8-I9J0-K1L2";
// Short bounds, so that exchanges expected to fail end quickly.
const ClientQueryTimeouts FAST{500ms, 300ms, 300ms};

// A running TeamSpeak client as its ClientQuery port shows it: server tabs
// (each connected to an address or not), authentication by api key.
struct TeamspeakClient {
    // When false, "help auth" returns an error and every other command is answered without
    // authentication.
    bool knows_auth = true;
    std::vector<std::optional<std::string>> tabs;
    size_t piece_size = 0;  // cut every reply into pieces of this size; 0 sends it whole

    bool authenticated = false;
    // Tab number chosen by "use", counted from 1. It indexes tabs as current - 1.
    size_t current = 1;

    // Every reply ends in a status line, and lines end with "\n\r".
    static std::string ok() { return "error id=0 msg=ok\n\r"; }

    // The auth commands are answered before the authentication check. A client that knows auth
    // therefore answers every other command with error 1796 until a correct key has been given.
    std::string reply(const std::string& command) {
        if (command == "help auth") {
            if (!knows_auth) return "error id=1538 msg=invalid\\sparameter\n\r";
            return "Usage: auth apikey={apikey}\n\r\n\rAuthenticates with the given api key.\n\r" +
                   ok();
        }
        // rfind at position 0 is a prefix test. substr(12) drops the 12 characters of "auth
        // apikey=" and leaves only the key.
        if (command.rfind("auth apikey=", 0) == 0) {
            if (command.substr(12) != API_KEY) return "error id=3329 msg=invalid\\sapikey\n\r";
            authenticated = true;
            return ok();
        }
        if (knows_auth && !authenticated) return "error id=1796 msg=currently\\snot\\spossible\n\r";
        if (command == "serverconnectionhandlerlist") {
            std::string list;
            // For three tabs this builds "schandlerid=1|schandlerid=2|schandlerid=3".
            for (size_t i = 1; i <= tabs.size(); ++i)
                list += (i > 1 ? "|" : "") + ("schandlerid=" + std::to_string(i));
            return list + "\n\r" + ok();
        }
        if (command.rfind("use ", 0) == 0) {
            current = std::stoul(command.substr(4));
            return ok();
        }
        if (command == "serverconnectinfo") {
            const auto& tab = tabs.at(current - 1);
            // A tab with no address answers 1794. The exchange logs this and skips the tab.
            if (!tab) return "error id=1794 msg=not\\sconnected\n\r";
            return "ip=" + *tab + " port=9987 password=\n\r" + ok();
        }
        return "error id=256 msg=command\\snot\\sfound\n\r";
    }

    FakeClientQueryServer::Handler handler() {
        return [this](const std::string& command) -> std::optional<Pieces> {
            const std::string whole = reply(command);
            // A piece size of 7 turns a 20-byte reply into pieces of 7, 7 and 6 bytes.
            if (piece_size == 0) return Pieces{whole};
            Pieces pieces;
            for (size_t at = 0; at < whole.size(); at += piece_size)
                pieces.push_back(whole.substr(at, piece_size));
            return pieces;
        };
    }
};

// The handler captures the client by pointer, so the client must outlive the server.
FakeClientQueryServer::Options options_for(TeamspeakClient& client) {
    FakeClientQueryServer::Options o;
    o.handler = client.handler();
    return o;
}

// Binding to port 0 gets a free port from the system. The acceptor closes when the function
// returns, leaving no listener on that port.
std::uint16_t closed_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return probe.local_endpoint().port();
}

TEST(ClientQueryStatus, ParsesTheLastStatusLine) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<int> number;  // nothing: success
        std::string msg;
    };
    // Only the last line decides the result, and id 0 means success. Tokens split on any
    // whitespace. A token holding a second '=' is not matched: "id=7=8" gives id -1 and "msg=a=b"
    // gives an empty msg. A missing or non-numeric id gives -1, and with two ids the first,
    // "id=4", wins.
    const std::vector<Case> cases = {
        {{"error id=0 msg=ok"}, std::nullopt, ""},
        {{"ip=x port=1", "error id=0 msg=ok"}, std::nullopt, ""},
        {{"error id=1794 msg=not\\sconnected"}, 1794, "not connected"},
        {{"error   id=7\tmsg=a\\sb\\sc"}, 7, "a b c"},
        {{"error id=1 msg=first", "error id=0 msg=ok"}, std::nullopt, ""},
        {{"error id=0 msg=ok", "error id=1538 msg=late"}, 1538, "late"},
        {{"error id=5"}, 5, ""},
        {{"error msg=no\\sid"}, -1, "no id"},
        {{"error id=abc msg=x"}, -1, "x"},
        {{"error id=7=8 msg=x"}, -1, "x"},
        {{"error id=9 msg=a=b"}, 9, ""},
        {{"error id=4 id=0 msg=x"}, 4, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        auto status = ClientQuery::parse_error(c.lines);
        ASSERT_EQ(status.has_value(), c.number.has_value());
        if (status) {
            EXPECT_EQ(status->error_number, *c.number);
            EXPECT_EQ(status->msg, c.msg);
        }
    }
    // Both an empty reply and a last line with no "error" token throw with number -1 and command
    // "<unknown>".
    for (const auto& lines :
         {std::vector<std::string>{}, std::vector<std::string>{"schandlerid=1", "errorid=0"}}) {
        try {
            ClientQuery::parse_error(lines);
            FAIL() << "no error";
        } catch (const ClientQueryException& e) {
            EXPECT_EQ(e.error_number(), -1);
            EXPECT_EQ(e.command(), "<unknown>");
            EXPECT_STREQ(e.what(),
                         "Teamspeak command: '<unknown>' returned error -1: No error code in "
                         "response from Teamspeak");
        }
    }
}

// get_value returns the first token of exactly one key and one value. "ip=a=b" and a bare "ip" are
// skipped, "password=" gives an empty string, and an absent key gives nullopt. get_values collects
// every match in order.
TEST(ClientQueryTokens, AKeyMatchesOnlyATokenOfExactlyOneKeyAndOneValue) {
    const std::vector<std::string> tokens = {"ip=a=b", "ip=ts.example", "port=9987", "ip=second",
                                             "ip",     "password="};
    EXPECT_EQ(ClientQuery::get_value(tokens, "ip"), "ts.example");
    EXPECT_EQ(ClientQuery::get_values(tokens, "ip"),
              (std::vector<std::string>{"ts.example", "second"}));
    EXPECT_EQ(ClientQuery::get_value(tokens, "password"), "");
    EXPECT_EQ(ClientQuery::get_value(tokens, "name"), std::nullopt);
}

// A query that never connected reports -2, the same number the exchange tests see when the client
// closes the connection.
TEST(ClientQueryCommand, WithoutAConnectionACommandFailsWithNoReply) {
    ClientQuery query(FAST);
    try {
        query.run_command("serverconnectinfo");
        FAIL() << "no error";
    } catch (const ClientQueryException& e) {
        EXPECT_EQ(e.error_number(), -2);
        EXPECT_EQ(e.msg(), "Connection closed by Teamspeak client!");
        EXPECT_STREQ(e.what(),
                     "Teamspeak command: 'serverconnectinfo' returned error -2: Connection closed "
                     "by Teamspeak client!");
    }
}

TEST(ClientQueryExchange, ListsTheConnectedTabsAndSkipsTabsThatAreNotConnected) {
    // The same exchange runs twice: once with whole replies and once with every reply cut into
    // 7-byte pieces.
    for (size_t piece_size : {size_t{0}, size_t{7}}) {
        SCOPED_TRACE(piece_size ? "replies in pieces" : "whole replies");
        TeamspeakClient client{.tabs = {"ts.veltmark.example", std::nullopt, "10.0.0.5"},
                               .piece_size = piece_size};
        FakeClientQueryServer server(options_for(client));
        test::LogCapture log;
        // Read bounds of 2 s leave room for the piece-by-piece replies.
        const auto servers =
            get_TS_servers_connected(API_KEY, "127.0.0.1", server.port(), {500ms, 2s, 2s});

        EXPECT_THAT(servers, ElementsAre("ts.veltmark.example", "10.0.0.5"));
        // The commands run in this order: the auth probe, the auth itself, the tab list, then one
        // "use" and "serverconnectinfo" pair per tab, including the tab that is not connected.
        EXPECT_THAT(server.commands(),
                    ElementsAre("help auth", "auth apikey=" + API_KEY,
                                "serverconnectionhandlerlist", "use 1", "serverconnectinfo",
                                "use 2", "serverconnectinfo", "use 3", "serverconnectinfo"));
        const auto lines = log.lines();
        EXPECT_EQ(lines.front(), "ClientQuery: Trying to connect to: 127.0.0.1");
        EXPECT_TRUE(log.contains("ClientQuery: Connected successfully!"));
        EXPECT_TRUE(log.contains("ClientQuery: got server handlers: [1, 2, 3]"));
        EXPECT_TRUE(log.contains("ClientQuery: id: 1794, message: not connected"));
        EXPECT_FALSE(log.contains(API_KEY));

        // The greeting came in two pieces and was recognised only with its second.
        int greeting_reads = 0;
        int reads = 0;
        for (const auto& l : lines) {
            if (l.rfind("ClientQuery: cumulative recv: ", 0) != 0) continue;
            ++reads;
            if (l.find("'TS3 Client'") != std::string::npos) ++greeting_reads;
        }
        // Each cumulative-recv line shows everything read so far for the current reply. Both reads
        // of the two-piece greeting therefore contain its text.
        EXPECT_EQ(greeting_reads, 2);
        // One read per reply when whole (9 commands), many more when cut into pieces.
        if (piece_size == 0) {
            // Two reads for the greeting plus one for each of the 9 replies.
            EXPECT_EQ(reads, 2 + 9);
        } else {
            // Every reply is longer than 7 bytes (the status line alone is 18), so each one needs
            // at least two reads.
            EXPECT_GT(reads, 2 + 9 * 2);
        }
    }
}

TEST(ClientQueryExchange, AClientWithoutTheAuthCommandIsNotAuthenticated) {
    // The failed "help auth" makes the exchange skip authentication and go straight to the tab
    // list. No key is needed and nothing is written to stdout.
    TeamspeakClient client{.knows_auth = false, .tabs = {"ts.veltmark.example"}};
    FakeClientQueryServer server(options_for(client));
    test::LogCapture log;
    testing::internal::CaptureStdout();
    const auto servers = get_TS_servers_connected(std::nullopt, "127.0.0.1", server.port(), FAST);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_THAT(servers, ElementsAre("ts.veltmark.example"));
    EXPECT_THAT(server.commands(), ElementsAre("help auth", "serverconnectionhandlerlist", "use 1",
                                               "serverconnectinfo"));
}

TEST(ClientQueryExchange, AMissingKeyIsReportedForTheBoxAndTheListIsEmpty) {
    TeamspeakClient client{.tabs = {"ts.veltmark.example"}};
    FakeClientQueryServer server(options_for(client));
    test::LogCapture log;
    testing::internal::CaptureStdout();
    std::vector<std::pair<std::string, std::string>> boxes;
    // "help auth" succeeds but no key is given, so a ClientQueryApiKeyMissing goes to this
    // callback instead of stdout. The tab list then fails with 1796 and the result is empty.
    const auto servers = get_TS_servers_connected(
        std::nullopt, "127.0.0.1", server.port(), FAST, [&](const MessageBoxError& e) {
            EXPECT_NE(dynamic_cast<const ClientQueryApiKeyMissing*>(&e), nullptr);
            boxes.emplace_back(e.title(), e.text());
        });
    // The window shows the box; nothing is printed here.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(servers.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Teamspeak detection error!");
    EXPECT_EQ(boxes[0].second,
              "\nTeamspeak clientquery requires api_key but it it could not  be found on disk!\n"
              "The Teamspeak server detection will not work correctly!\n");
    // After the list fails, no "use" command is sent.
    EXPECT_THAT(server.commands(), ElementsAre("help auth", "serverconnectionhandlerlist"));
    EXPECT_TRUE(
        log.contains("ClientQuery: Teamspeak command: 'serverconnectionhandlerlist' returned error "
                     "1796: currently not possible"));
}

TEST(ClientQueryExchange, AWrongKeyFailsWithoutTheKeyInAnyLogLine) {
    TeamspeakClient client{.tabs = {"ts.veltmark.example"}};
    FakeClientQueryServer server(options_for(client));
    test::LogCapture log;
    const std::string wrong_key = "WRONG-KEY-0000";
    EXPECT_TRUE(get_TS_servers_connected(wrong_key, "127.0.0.1", server.port(), FAST).empty());
    // The rejected auth ends the exchange before the tab list is asked for.
    EXPECT_THAT(server.commands(), ElementsAre("help auth", "auth apikey=" + wrong_key));

    const auto lines = log.lines();
    // The logged command shows "auth apikey=" with the key removed. The next line reports the
    // exception and mentions authentication.
    const auto failure = std::find(
        lines.begin(), lines.end(),
        "ClientQuery: Teamspeak command: 'auth apikey=' returned error 3329: invalid apikey");
    ASSERT_NE(failure, lines.end()) << log.text();
    ASSERT_NE(failure + 1, lines.end());
    EXPECT_THAT(
        *(failure + 1),
        HasSubstr("ClientQueryException: Teamspeak command: 'auth apikey=' returned error"));
    EXPECT_THAT(*(failure + 1), HasSubstr("authenticate"));
    EXPECT_FALSE(log.contains(wrong_key));
}

TEST(ClientQueryExchange, SilenceAfterTheGreetingFailsTheNextCommandAfterTheReadTimeOut) {
    FakeClientQueryServer::Options options;
    // Returning nullopt makes the server send no reply at all. After the greeting, "help auth"
    // waits until the read bound ends it with error -2.
    options.handler = [](const std::string&) { return std::nullopt; };
    FakeClientQueryServer server(options);
    test::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(get_TS_servers_connected(API_KEY, "127.0.0.1", server.port(), FAST).empty());
    // Ends by the short read time-out, not by hanging (a loaded machine may be slow).
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_THAT(server.commands(), ElementsAre("help auth"));
    EXPECT_TRUE(log.contains("ClientQuery: recv: got a timeout. Closing the socket."));
    EXPECT_TRUE(
        log.contains("ClientQuery: Teamspeak command: 'help auth' returned error -2: Connection "
                     "closed by Teamspeak client!"));
}

TEST(ClientQueryExchange, AReplyLongerThanTheWholeLimitIsDropped) {
    FakeClientQueryServer::Options options;
    // Each 150 ms gap between pieces stays under either 300 ms read bound in FAST. The roughly 450
    // ms the whole reply takes exceeds it, so the cumulative limit closes the socket.
    options.piece_delay = 150ms;
    options.handler = [](const std::string&) {
        return Pieces{"Usage: auth\n\r", "more help\n\r", "even more\n\r", "error id=0 msg=ok\n\r"};
    };
    FakeClientQueryServer server(options);
    test::LogCapture log;
    EXPECT_TRUE(get_TS_servers_connected(API_KEY, "127.0.0.1", server.port(), FAST).empty());
    EXPECT_TRUE(log.contains("ClientQuery: recv: got a cumulative timeout. Closing the socket."));
    EXPECT_THAT(server.commands(), ElementsAre("help auth"));
}

TEST(ClientQueryExchange, AClientThatClosesTheConnectionGivesAnEmptyList) {
    FakeClientQueryServer::Options options;
    options.close_on_first_command = true;
    FakeClientQueryServer server(options);
    test::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(
        get_TS_servers_connected(API_KEY, "127.0.0.1", server.port(), {500ms, 20s, 20s}).empty());
    // Well before the read time-out: the close itself ends the exchange.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_THAT(server.commands(), ElementsAre("help auth"));
    EXPECT_TRUE(log.contains("ClientQuery: recv: the connection was closed. Closing the socket."))
        << log.text();
    EXPECT_TRUE(log.contains(
        "ClientQuery: Teamspeak command: 'help auth' returned error -2: Connection closed by "
        "Teamspeak client!"))
        << log.text();
}

TEST(ClientQueryConnect, AClosedPortIsRefusedAtOnce) {
    test::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(
        get_TS_servers_connected(API_KEY, "127.0.0.1", closed_port(), {20s, 2s, 2s}).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(log.contains("ClientQuery: Connection refused!"));
    EXPECT_FALSE(log.contains("(timeout)"));
}

TEST(ClientQueryConnect, AConnectionThatIsNeverAcceptedTimesOut) {
    // A listener whose queue is full drops further connection attempts unanswered.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor listener(io);
    const boost::asio::ip::tcp::endpoint any(boost::asio::ip::make_address("127.0.0.1"), 0);
    listener.open(any.protocol());
    listener.bind(any);
    // A backlog of 0 leaves room for almost no pending connections. The first non-blocking attempt
    // below takes that room and the second is left unanswered.
    listener.listen(0);
    // Attempts that do not wait: the second one stays unanswered.
    std::vector<int> queued;
    for (int i = 0; i < 2; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(listener.local_endpoint().port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        queued.push_back(fd);
    }
    // The pause gives both attempts time to reach the listener before the query tries.
    std::this_thread::sleep_for(50ms);

    test::LogCapture log;
    ClientQuery query(FAST);
    // The query's own attempt is never answered, so connect ends at FAST's bound and reports a
    // refusal marked "(timeout)".
    EXPECT_FALSE(query.connect("127.0.0.1", listener.local_endpoint().port()));
    EXPECT_FALSE(query.connected());
    EXPECT_TRUE(log.contains("ClientQuery: Connection refused! (timeout)")) << log.text();
    for (int fd : queued) ::close(fd);
}

}  // namespace
}  // namespace veltmark
