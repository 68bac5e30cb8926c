/*
 * Tests run_background_task, the child-side loop that reads one JSON task envelope line, looks its
 * function up in a TaskTable, runs it and writes replies as JSON lines, then exits with 0 or 1.
 * Later input lines reach the running task as commands. run_child feeds a whole input string and
 * parses every output line, so each test compares an exit code and a message list. failing_task
 * throws from a noinline helper so the error report's stack trace can be checked for that frame.
 * protected_call and TaskTable lookups are tested directly.
 */
#include "tasks/child_runner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "support/log_capture.h"
#include "tasks/diagnostic_tasks.h"
#include "tasks/protected_call.h"

namespace veltmark {
namespace {

using nlohmann::json;

// noinline keeps this frame on the stack, so the report's trace can name fail_deep_inside.
[[gnu::noinline]] void fail_deep_inside(const std::string& text) {
    throw std::runtime_error(text);
}

// The exception text is the first argument; args.at(0) itself throws on an empty list.
void failing_task(ConnectionWrapper&, const json& args) {
    fail_deep_inside(args.at(0).get<std::string>());
}

// A fresh table per run: _failing plus the diagnostic tasks the tests call, diag_echo and
// diag_wait_terminate.
TaskTable test_table() {
    TaskTable table{{"_failing", failing_task}};
    add_diagnostic_tasks(table);
    return table;
}

struct ChildRun {
    int exit_code;
    std::vector<json> messages;
};

ChildRun run_child(const std::string& input) {
    std::istringstream in(input);
    std::stringstream out;
    const int code = run_background_task(in, out, test_table(), nullptr, [] { return true; });
    ChildRun run{code, {}};
    // Every output line must be a full JSON document; json::parse throws otherwise, which fails
    // the test.
    for (std::string line; std::getline(out, line);) run.messages.push_back(json::parse(line));
    return run;
}

TEST(RunBackgroundTask, RunsTheEnvelopesFunctionWithItsArguments) {
    test::LogCapture log;
    auto run =
        run_child(R"({"action": "echo", "function": "diag_echo", "args": [1, "two", {"three": 3}]})"
                  "\n");
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0], json({{"action", "echo"},
                                     {"status", "resolve"},
                                     {"data", json::parse(R"([1, "two", {"three": 3}])")}}));
    // The start and close lines name the task by its action, not by its function.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Task: Starting new thread/process for: echo",
                                                     "Task: Closing thread/process for: echo"}));
}

TEST(RunBackgroundTask, CommandsAfterTheEnvelopeReachTheTask) {
    // The wait task resolves with the commands it saw: the garbage line is skipped and terminate
    // ends the wait without being listed, so only mod_search appears.
    auto run = run_child(R"({"action": "wait", "function": "diag_wait_terminate", "args": []})"
                         "\n"
                         R"({"command": "mod_search", "params": {"path": "/x"}})"
                         "\n"
                         "garbage\n"
                         R"({"command": "terminate"})"
                         "\n");
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0]["data"],
              json({{"commands", {{{"command", "mod_search"}, {"params", {{"path", "/x"}}}}}}}));
}

TEST(RunBackgroundTask, RefusesBadEnvelopesAndUnknownFunctions) {
    struct Case {
        std::string input;
        std::string reject_msg;  // empty: no action known, nothing sent
    };
    // The first five inputs have no string action, so no reply can be addressed and nothing is
    // sent; the rest carry action a and get one reject naming the fault.
    const Case cases[] = {
        {"", ""},
        {"not json\n", ""},
        {"[\"a\"]\n", ""},
        {R"({"function": "diag_echo", "args": []})"
         "\n",
         ""},
        {R"({"action": 5, "function": "diag_echo", "args": []})"
         "\n",
         ""},
        {R"({"action": "a", "args": []})"
         "\n",
         "Bad task envelope: \"function\" is missing or not a string"},
        {R"({"action": "a", "function": "diag_echo"})"
         "\n",
         "Bad task envelope: \"args\" is missing or not a list"},
        {R"({"action": "a", "function": "diag_echo", "args": {}})"
         "\n",
         "Bad task envelope: \"args\" is missing or not a list"},
        {R"({"action": "a", "function": "_nope", "args": []})"
         "\n",
         "Unknown background task function: _nope"},
    };
    // Copied into a vector so the very deep input, built at run time, can be appended.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // A hundred thousand levels deep: refused as no object, never walked.
    all.push_back({R"({"action": "a", "function": "diag_echo", "args": [)" +
                       std::string(100000, '[') + std::string(100000, ']') + "]}\n",
                   ""});
    for (const auto& c : all) {
        SCOPED_TRACE(c.input.substr(0, 80));
        test::LogCapture log;
        auto run = run_child(c.input);
        // Every refusal exits with 1 and logs first a line starting with BackgroundTask: ; rfind
        // at position 0 is a prefix test.
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_FALSE(log.lines().empty());
        EXPECT_EQ(log.lines().at(0).rfind("BackgroundTask: ", 0), 0u);
        if (c.reject_msg.empty()) {
            EXPECT_TRUE(run.messages.empty());
        } else {
            ASSERT_EQ(run.messages.size(), 1u);
            EXPECT_EQ(
                run.messages[0],
                json({{"action", "a"}, {"status", "reject"}, {"data", {{"msg", c.reject_msg}}}}));
            EXPECT_TRUE(log.contains(c.reject_msg));
        }
    }
}

// protected_call turns the exception into one reject whose data holds only details: a header
// starting with the build line, the exception type and text, and the stack at the throw, without a
// trailing newline.
TEST(ProtectedCall, FailureBecomesOneRejectWithTheReportOfTheThrowSite) {
    test::LogCapture log;
    // The wrapper writes on the task end and the test reads on the ui end.
    auto [ui, task] = make_queue_pipe();
    ConnectionWrapper connection("sync", task, true);
    protected_call(failing_task, connection, json::array({"disk on fire"}));

    Received r = ui->try_receive();
    ASSERT_EQ(r.status, ReceiveStatus::message);
    // A second read finds the queue empty, so exactly one message was sent.
    EXPECT_EQ(ui->try_receive().status, ReceiveStatus::empty);
    EXPECT_EQ(r.message["action"], "sync");
    EXPECT_EQ(r.message["status"], "reject");
    const json& data = r.message["data"];
    ASSERT_EQ(data.size(), 1u);
    const std::string details = data.at("details");
    EXPECT_EQ(details.rfind("An error occurred in a subprocess:\nBuild: ", 0), 0u) << details;
    EXPECT_NE(details.find("std::runtime_error: disk on fire"), std::string::npos) << details;
    EXPECT_NE(details.find("fail_deep_inside"), std::string::npos)
        << "the stack of the throw: " << details;
    EXPECT_NE(details.back(), '\n');
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Task: Starting new thread/process for: sync",
                                                     "Task: Closing thread/process for: sync"}));
}

// add refuses a name already present and a null function with logic_error; find gives the stored
// function pointer, or nullptr for an unknown name.
TEST(TaskTable, FindsByNameAndRefusesDoubles) {
    TaskTable table = test_table();
    EXPECT_EQ(table.find("_failing"), &failing_task);
    EXPECT_EQ(table.find("_missing"), nullptr);
    EXPECT_THROW(table.add("_failing", failing_task), std::logic_error);
    EXPECT_THROW(table.add("_null", nullptr), std::logic_error);
}

}  // namespace
}  // namespace veltmark
