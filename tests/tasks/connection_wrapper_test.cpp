/*
 * Tests ConnectionWrapper, which tags each outgoing message with its action and a status. In
 * process mode it sends a __ping__ once more than 5 s have passed since construction or the last
 * ping, but never while a ping is unanswered. receive_message swallows __pong__ replies and
 * returns the next command. More than 10 s after an unanswered ping, the wrapper asks a parent
 * check whether to mark the pipe broken. PingRig injects that check and a clock so tests set time
 * exactly, and a gone UI end sets broken_pipe on the next receive or send instead of throwing.
 */
#include "tasks/connection_wrapper.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/log_capture.h"

namespace veltmark {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Time = std::chrono::steady_clock::time_point;

// A wrapper on one end of a queue pipe, with a clock and a parent check the test turns.
struct PingRig {
    // The wrapper is built while this is the clock's epoch, so construction counts as time zero.
    Time now{};
    bool parent_running = true;
    bool parent_check_fails = false;
    // Counts how often the wrapper asked; tests use it to show the question comes only after the
    // 10 s wait.
    int parent_checks = 0;
    std::shared_ptr<MessagePipe> ui_end;
    std::unique_ptr<ConnectionWrapper> wrapper;

    explicit PingRig(bool use_threads = false) {
        auto [ui, task] = make_queue_pipe();
        ui_end = ui;
        wrapper = std::make_unique<ConnectionWrapper>(
            "sync", task, use_threads, nullptr,
            [this] {
                ++parent_checks;
                // The question fails case expects a throwing check to leave the pipe unbroken.
                if (parent_check_fails) throw std::runtime_error("no process list");
                return parent_running;
            },
            [this] { return now; });
    }

    // Pings at the given time since the wrapper was built; returns what reached the UI.
    std::vector<json> ping_at(std::chrono::milliseconds since_start) {
        // The clock is set before ping so the wrapper sees this moment; afterwards everything
        // queued toward the UI is drained.
        now = Time{} + since_start;
        wrapper->ping();
        std::vector<json> sent;
        for (auto r = ui_end->try_receive(); r.status == ReceiveStatus::message;
             r = ui_end->try_receive())
            sent.push_back(r.message);
        return sent;
    }
};

const json PING = {{"action", "sync"}, {"status", "__ping__"}};

TEST(ConnectionWrapperPing, SendsEveryFiveSecondsOnceAnswered) {
    PingRig rig;
    EXPECT_TRUE(rig.ping_at(0ms).empty());
    // The boundary is strict: 5000 ms since construction sends nothing, 5001 ms sends.
    EXPECT_TRUE(rig.ping_at(5000ms).empty()) << "sent 5 s ago or less: nothing";
    EXPECT_EQ(rig.ping_at(5001ms), std::vector<json>{PING});
    EXPECT_FALSE(rig.wrapper->ping_answered());
    // No second ping is sent while the first is unanswered.
    EXPECT_TRUE(rig.ping_at(9000ms).empty()) << "unanswered: no second ping";

    // The pong is consumed; the command behind it is returned.
    rig.ui_end->send({{"command", "__pong__"}});
    rig.ui_end->send({{"command", "terminate"}});
    EXPECT_EQ(rig.wrapper->receive_message(), json({{"command", "terminate"}}));
    EXPECT_TRUE(rig.wrapper->ping_answered());
    EXPECT_EQ(rig.wrapper->receive_message(), std::nullopt);

    // The interval counts from the last ping sent at 5001 ms, not from the pong: 10001 ms is
    // exactly 5000 ms later, still too soon.
    EXPECT_TRUE(rig.ping_at(10001ms).empty()) << "the last ping was sent at 5.001 s";
    EXPECT_EQ(rig.ping_at(10002ms), std::vector<json>{PING});
    // An answered ping never leads to the parent check.
    EXPECT_EQ(rig.parent_checks, 0);
    EXPECT_FALSE(rig.wrapper->broken_pipe());
}

TEST(ConnectionWrapperPing, UnansweredPingAsksWhetherTheParentRuns) {
    struct Case {
        const char* name;
        bool parent_running;
        bool check_fails;
        bool broken;
    };
    // Each case pings at 6000 ms and waits out the answer window: at 16000 ms nothing happens, at
    // 16001 ms the check runs once. Only a check answering false breaks the pipe and logs.
    for (const Case& c :
         {Case{"parent runs", true, false, false}, Case{"question fails", false, true, false},
          Case{"parent gone", false, false, true}}) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        PingRig rig;
        rig.parent_running = c.parent_running;
        rig.parent_check_fails = c.check_fails;
        ASSERT_EQ(rig.ping_at(6000ms).size(), 1u);
        EXPECT_TRUE(rig.ping_at(16000ms).empty()) << "10 s or less since the ping: keep waiting";
        EXPECT_EQ(rig.parent_checks, 0);
        EXPECT_TRUE(rig.ping_at(16001ms).empty());
        EXPECT_EQ(rig.parent_checks, 1);
        EXPECT_EQ(rig.wrapper->broken_pipe(), c.broken);
        EXPECT_EQ(log.contains(
                      "ConnectionWrapper: receive_message: Broken pipe! The remote process has not "
                      "answered the ping request."),
                  c.broken);
    }
}

// Thread mode neither pings nor asks about the parent, however much time passes.
TEST(ConnectionWrapperPing, ThreadModeNeverPings) {
    PingRig rig(/*use_threads=*/true);
    EXPECT_TRUE(rig.ping_at(60000ms).empty());
    EXPECT_TRUE(rig.ping_at(120000ms).empty());
    EXPECT_EQ(rig.parent_checks, 0);
}

TEST(ConnectionWrapper, MessagesCarryTheActionAndStatus) {
    auto [ui, task] = make_queue_pipe();
    ConnectionWrapper wrapper("checkmods", task, true);
    // progress without a percentage is sent with 0.0, and reject(nullptr) sends null data, as the
    // expected list shows.
    wrapper.progress({{"msg", "Checking"}}, 0.5);
    wrapper.progress({{"msg", "Default"}});
    wrapper.resolve({{"mods", json::array()}});
    wrapper.reject(nullptr);
    std::vector<json> got;
    for (auto r = ui->try_receive(); r.status == ReceiveStatus::message; r = ui->try_receive())
        got.push_back(r.message);
    EXPECT_EQ(
        got,
        (std::vector<json>{
            {{"action", "checkmods"},
             {"status", "progress"},
             {"data", {{"msg", "Checking"}}},
             {"percentage", 0.5}},
            {{"action", "checkmods"},
             {"status", "progress"},
             {"data", {{"msg", "Default"}}},
             {"percentage", 0.0}},
            {{"action", "checkmods"}, {"status", "resolve"}, {"data", {{"mods", json::array()}}}},
            {{"action", "checkmods"}, {"status", "reject"}, {"data", nullptr}},
        }));
}

TEST(ConnectionWrapper, GoneUiEndSetsTheBrokenPipeFlagWithoutThrowing) {
    test::LogCapture log;
    auto [ui, task] = make_queue_pipe();
    ConnectionWrapper wrapper("sync", task, true);
    ui->send({{"command", "terminate"}});
    // Dropping the test's UI end closes the pipe as seen from the task end.
    ui.reset();

    EXPECT_EQ(wrapper.receive_message(), json({{"command", "terminate"}}))
        << "queued commands are still read";
    EXPECT_FALSE(wrapper.broken_pipe());
    // The closed end is noticed only once the queued command has been read; then receive returns
    // nullopt and logs.
    EXPECT_EQ(wrapper.receive_message(), std::nullopt);
    EXPECT_TRUE(wrapper.broken_pipe());
    EXPECT_TRUE(log.contains(
        "ConnectionWrapper: receive_message: Broken pipe! The remote process has probably "
        "terminated."));

    // A second wrapper on the same task end shows that sending also detects the gone peer, and its
    // log names the action.
    ConnectionWrapper sender("sync", task, true);
    sender.resolve(nullptr);
    EXPECT_TRUE(sender.broken_pipe());
    EXPECT_TRUE(
        log.contains("ConnectionWrapper: _send_message(sync): Broken pipe! The remote process has "
                     "probably terminated."));
}

}  // namespace
}  // namespace veltmark
