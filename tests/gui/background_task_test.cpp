/*
 * Exercises BackgroundTask by starting diagnostic task functions in children of the built
 * launcher, named by VELTMARK_EXECUTABLE, mostly both as a child process and as a child thread,
 * then running the Qt event loop until the task is no longer open. Handlers given at the start or
 * added later write into a Recorder. Its ordered calls and data are compared with what each
 * diagnostic child does: echo, fail, crash, sleep after resolving, send a burst of progress or
 * wait for a terminate command. Further tests cover the typed layer over the same tasks, the stop
 * of every child at once, and the texts for a child that ends without a result.
 */
#include "gui/background_task.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include "gui/typed_task.h"
#include "support/log_capture.h"
#include "support/qt_app.h"
#include "tasks/diagnostic_tasks.h"

namespace veltmark {

// Test protocols over the diagnostic tasks. Outside the anonymous namespace:
// their arguments' JSON conversions are found beside them.
// The echo task, its result read as a list of words or, wrongly, as a text.
template <class R>
struct EchoTask {
    // function selects the diagnostic child by name, and action labels the task, as in the failure
    // text "its task echo" checked below.
    static constexpr const char* function = "diag_echo";
    static constexpr const char* action = "echo";
    struct Args {
        std::string word;
        // members names the fields of Args for their JSON conversions; R decides how the echoed
        // result is read, so a word list reads and TaskText fails.
        static constexpr auto members = std::tuple{&Args::word};
    };
    using Resolved = R;
    static void run(ConnectionWrapper&, const Args&) {}
};

// The burst of {"index"} progress, read wrongly as texts.
struct BurstAsTexts {
    // Progress = TaskText makes each {"index"} object of the burst fail to read as text, so the
    // typed progress handler is never called, while Resolved as plain JSON lets the result
    // through.
    static constexpr const char* function = "diag_progress_burst";
    static constexpr const char* action = "burst";
    struct Args {
        int count = 0;
        static constexpr auto members = std::tuple{&Args::count};
    };
    using Progress = TaskText;
    using Resolved = nlohmann::json;
    static void run(ConnectionWrapper&, const Args&) {}
};

namespace {

using nlohmann::json;

// Built once, on first use, by the lambda and shared by every context(), so all tests resolve
// function names against the same diagnostic table.
const TaskTable& diagnostic_table() {
    static const TaskTable table = [] {
        TaskTable t;
        add_diagnostic_tasks(t);
        return t;
    }();
    return table;
}

class BackgroundTaskTest : public ::testing::Test {
  protected:
    // One Qt application serves the whole suite and must exist before any task runs on its event
    // loop.
    static void SetUpTestSuite() { test::qt_app(); }

    static TaskContext context() {
        const QByteArray executable = qgetenv("VELTMARK_EXECUTABLE");
        // EXPECT rather than ASSERT: a missing variable is reported, yet the context is still
        // returned with an empty path.
        EXPECT_FALSE(executable.isEmpty()) << "VELTMARK_EXECUTABLE is not set";
        return {QString::fromLocal8Bit(executable), &diagnostic_table(), std::nullopt};
    }

    // Runs the event loop until the task has closed.
    static bool wait_closed(const BackgroundTask& task, int timeout_ms = 20000) {
        // qWaitFor keeps processing events, so the task's messages are handled while it waits;
        // false means the task was still open after timeout_ms.
        return QTest::qWaitFor([&] { return !task.is_open(); }, timeout_ms);
    }
};

// Handlers that write what they hear into one list.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<json> data;

    // The three callbacks are resolve, reject and progress, in that order. The tag prefixes each
    // call so several tasks can share one Recorder, and the progress percentage is dropped. The
    // lambdas hold this, so the Recorder must outlive every task it listens to.
    TaskHandlers handlers(const std::string& tag) {
        return {[this, tag](const json& d) { record(tag + "resolve", d); },
                [this, tag](const json& d) { record(tag + "reject", d); },
                [this, tag](const json& d, double) { record(tag + "progress", d); }};
    }
    void record(const std::string& call, const json& d) {
        calls.push_back(call);
        data.push_back(d);
    }
};

const char* mode_name(bool use_threads) {
    return use_threads ? "thread" : "process";
}

TEST_F(BackgroundTaskTest, ResolveReachesHandlersInOrderAndLateHandlersAtOnce) {
    for (bool use_threads : {false, true}) {
        SCOPED_TRACE(mode_name(use_threads));
        Recorder rec;
        json args = {1, "two", {{"three", 3}}};
        // Kept from before the start: args is changed below, yet both handlers must still receive
        // this value, so the task may not read args after start_protected_task returns.
        const json sent = args;
        auto task = start_protected_task(context(), {"diag_echo", "echo", args},
                                         rec.handlers("then-"), use_threads);
        // Added while the task is pending, this handler runs after the one given at the start, as
        // the expected order shows.
        task->add_resolve_handler([&](const json& d) { rec.record("added-resolve", d); });
        args.push_back("changed after the start");
        EXPECT_EQ(task->state(), TaskState::pending);
        EXPECT_TRUE(task->is_open());

        ASSERT_TRUE(wait_closed(*task));
        EXPECT_EQ(rec.calls, (std::vector<std::string>{"then-resolve", "added-resolve"}));
        EXPECT_EQ(rec.data, (std::vector<json>{sent, sent}));
        EXPECT_EQ(task->state(), TaskState::resolved);
        EXPECT_EQ(task->last_data(), sent);
        EXPECT_EQ(task->last_message(),
                  json({{"action", "echo"}, {"status", "resolve"}, {"data", sent}}));
        EXPECT_FALSE(task->child_running());

        // Late: resolve handlers at once with the last data, the others never.
        task->add_resolve_handler([&](const json& d) { rec.record("late-resolve", d); });
        task->add_reject_handler([&](const json& d) { rec.record("late-reject", d); });
        task->add_progress_handler([&](const json& d, double) { rec.record("late-progress", d); });
        EXPECT_EQ(rec.calls.back(), "late-resolve");
        EXPECT_EQ(rec.data.back(), sent);
        // The wait gives a stray late reject or progress call time to arrive; the count stays at
        // three: then-resolve, added-resolve and late-resolve.
        QTest::qWait(300);
        EXPECT_EQ(rec.calls.size(), 3u);
    }
}

TEST_F(BackgroundTaskTest, ChildEndingWithoutResultIsRejected) {
    struct Case {
        const char* function;
        json args;
        bool use_threads;
        std::string msg;
    };
    // Each child ends without sending a result. A crash is reported as code -11 and an exit as its
    // given code 3. A plain return is reported as code 0 by a process and with the thread text,
    // which has no code, by a thread.
    const Case cases[] = {
        {"diag_crash", json::array(), false,
         "[sync] Child process terminated unexpectedly with code -11."},
        {"diag_exit", {3}, false, "[sync] Child process terminated unexpectedly with code 3."},
        {"diag_return", json::array(), false,
         "[sync] Child process terminated unexpectedly with code 0."},
        {"diag_return", json::array(), true, "[sync] Child thread terminated unexpectedly."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        test::LogCapture log;
        Recorder rec;
        auto task = start_protected_task(context(), {c.function, "sync", c.args}, rec.handlers(""),
                                         c.use_threads);
        ASSERT_TRUE(wait_closed(*task));
        EXPECT_EQ(rec.calls, std::vector<std::string>{"reject"});
        EXPECT_EQ(rec.data.at(0), json({{"msg", c.msg}}));
        EXPECT_EQ(task->state(), TaskState::rejected);
        // The log line reads "joined process" in thread mode too.
        EXPECT_TRUE(log.contains("Task: sync joined process"));

        // A late reject handler hears the same rejection at once, as resolve handlers do after a
        // resolve.
        task->add_reject_handler([&](const json& d) { rec.record("late-reject", d); });
        EXPECT_EQ(rec.calls.back(), "late-reject");
        EXPECT_EQ(rec.data.back(), json({{"msg", c.msg}}));
    }
}

TEST_F(BackgroundTaskTest, FailingTaskIsRejectedWithDetailsAndNoMsg) {
    for (bool use_threads : {false, true}) {
        SCOPED_TRACE(mode_name(use_threads));
        Recorder rec;
        auto task =
            start_protected_task(context(), {"diag_fail", "checkmods", {"the disk is on fire"}},
                                 rec.handlers(""), use_threads);
        ASSERT_TRUE(wait_closed(*task));
        ASSERT_EQ(rec.calls, std::vector<std::string>{"reject"});
        const json& data = rec.data[0];
        // A failure inside the task gives a reject with details and no msg, unlike the endings and
        // the unknown function, whose rejections are a msg alone.
        EXPECT_FALSE(data.contains("msg"));
        ASSERT_TRUE(data.contains("details"));
        const std::string details = data["details"];
        // rfind at position 0 is a starts-with test; the details must also name the exception type
        // and its message.
        EXPECT_EQ(details.rfind("An error occurred in a subprocess:\n", 0), 0u) << details;
        EXPECT_NE(details.find("std::runtime_error: the disk is on fire"), std::string::npos)
            << details;
    }
}

TEST_F(BackgroundTaskTest, UnknownFunctionIsRejectedWithMsg) {
    for (bool use_threads : {false, true}) {
        SCOPED_TRACE(mode_name(use_threads));
        Recorder rec;
        auto task = start_protected_task(context(), {"_no_such_task", "x", json::array()},
                                         rec.handlers(""), use_threads);
        ASSERT_TRUE(wait_closed(*task));
        EXPECT_EQ(rec.calls, std::vector<std::string>{"reject"});
        EXPECT_EQ(rec.data.at(0),
                  json({{"msg", "Unknown background task function: _no_such_task"}}));
    }
}

TEST_F(BackgroundTaskTest, ResolveIsHandledOnlyOnceTheChildHasEnded) {
    test::LogCapture log;
    QElapsedTimer clock;
    clock.start();
    qint64 handled_after = -1;
    bool open_in_handler = false, child_running_in_handler = true;
    TaskState state_in_handler = TaskState::pending;
    std::shared_ptr<BackgroundTask> task;
    // task is captured by reference and assigned only when start_protected_task returns; the
    // handler may read it because it runs no sooner than the end of the child's three-second
    // sleep.
    task = start_protected_task(context(), {"diag_resolve_then_sleep", "sleepy", {3}},
                                TaskHandlers{[&](const json&) {
                                                 handled_after = clock.elapsed();
                                                 open_in_handler = task->is_open();
                                                 state_in_handler = task->state();
                                                 child_running_in_handler = task->child_running();
                                             },
                                             {},
                                             {}});
    // The child resolves first and then sleeps, so the task enters closing_for_resolve and is
    // still open, with the handlers not yet called.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return task->state() == TaskState::closing_for_resolve; }, 5000));
    EXPECT_TRUE(task->is_open()) << "a closing task is still open";
    ASSERT_TRUE(wait_closed(*task));
    // At least 3000 ms: the resolve handler waited out the child's sleep of {3} seconds, and
    // inside it the child had ended while the state still read closing_for_resolve.
    EXPECT_GE(handled_after, 3000);
    EXPECT_TRUE(open_in_handler);
    EXPECT_EQ(state_in_handler, TaskState::closing_for_resolve)
        << "the state changes after the handlers";
    EXPECT_FALSE(child_running_in_handler);
    EXPECT_EQ(task->last_data(), json({{"slept", 3}}));
    EXPECT_TRUE(log.contains("Task: sleepy spawning new process"));
    EXPECT_TRUE(log.contains("Task: sleepy joined process"));
}

TEST_F(BackgroundTaskTest, BurstOfProgressIsHandledOneMessagePerTickInOrder) {
    constexpr int COUNT = 30;
    QElapsedTimer clock;
    std::vector<int> indexes;
    std::vector<double> percentages;
    std::vector<qint64> times;
    bool turn_passed = true, one_per_turn = true, resolved_after_all = false;
    clock.start();
    // diag_progress_burst is asked for COUNT messages; the resolve handler records whether all 30
    // progress calls came before it.
    auto task = start_protected_task(
        context(), {"diag_progress_burst", "burst", {COUNT}},
        TaskHandlers{[&](const json&) { resolved_after_all = indexes.size() == COUNT; },
                     {},
                     [&](const json& data, double percentage) {
                         // Two messages in one tick would both run before this posted call.
                         if (!turn_passed) one_per_turn = false;
                         // turn_passed is reset here and set again only by the zero-delay timer
                         // posted next, which runs on a later turn of the event loop.
                         turn_passed = false;
                         QTimer::singleShot(0, [&] { turn_passed = true; });
                         indexes.push_back(data.at("index"));
                         percentages.push_back(percentage);
                         times.push_back(clock.elapsed());
                     }});
    ASSERT_TRUE(wait_closed(*task));
    ASSERT_EQ(indexes.size(), static_cast<size_t>(COUNT));
    for (int i = 0; i < COUNT; ++i) {
        EXPECT_EQ(indexes[i], i);
        // The percentage passed with message i is (i + 1) / COUNT: 1/30 for the first and 30/30 =
        // 1.0 for the last.
        EXPECT_DOUBLE_EQ(percentages[i], (i + 1.0) / COUNT);
    }
    EXPECT_TRUE(one_per_turn);
    EXPECT_TRUE(resolved_after_all);
    // 29 ticks of 0.1 s at the least between the first and the last.
    EXPECT_GE(times.back() - times.front(), 2500);
}

TEST_F(BackgroundTaskTest, TerminationKeepsOrBreaksThePromises) {
    for (bool use_threads : {false, true}) {
        SCOPED_TRACE(mode_name(use_threads));
        // Kept: the commands arrive in order, "params" only when not empty, and the final resolve
        // is heard.
        Recorder kept;
        // Two commands are sent while the child runs, then the request to terminate.
        // diag_wait_terminate resolves with the commands it received, in order, without the
        // terminate request itself.
        auto task = start_protected_task(context(), {"diag_wait_terminate", "wait", json::array()},
                                         kept.handlers(""), use_threads);
        task->send_message("mod_search", {{"path", "/mods"}});
        task->send_message("tsplugin_install_as_admin", json::object());
        task->request_termination();
        ASSERT_TRUE(wait_closed(*task));
        EXPECT_EQ(kept.calls, std::vector<std::string>{"resolve"});
        // The second command had an empty params object, so its entry has no "params" key.
        EXPECT_EQ(kept.data.at(0),
                  json({{"commands",
                         {{{"command", "mod_search"}, {"params", {{"path", "/mods"}}}},
                          {{"command", "tsplugin_install_as_admin"}}}}}));

        // Broken: nothing of the task is heard again, yet it is closed once the child ends.
        Recorder broken;
        auto dropped =
            start_protected_task(context(), {"diag_wait_terminate", "wait", json::array()},
                                 broken.handlers(""), use_threads);
        QTest::qWait(200);
        // From this call on, the task calls no handler: not the one added next, before it closes,
        // nor the one added after. It must still close, and its child must end.
        dropped->request_termination_and_break_promises();
        dropped->add_resolve_handler([&](const json& d) { broken.record("added-resolve", d); });
        ASSERT_TRUE(wait_closed(*dropped));
        EXPECT_FALSE(dropped->is_open());
        EXPECT_FALSE(dropped->child_running());
        dropped->add_resolve_handler([&](const json& d) { broken.record("late-resolve", d); });
        EXPECT_TRUE(broken.calls.empty());
    }
}

TEST_F(BackgroundTaskTest, LinesThatAreNoMessagesAreSkipped) {
    test::LogCapture log;
    Recorder rec;
    auto task = start_protected_task(context(), {"diag_garbage", "garbage", json::array()},
                                     rec.handlers(""));
    ASSERT_TRUE(wait_closed(*task));
    EXPECT_EQ(rec.calls, std::vector<std::string>{"resolve"});
    // Each skipped line is logged with the action and the line's text; the task still resolves, so
    // the child's real messages are read past the garbage.
    EXPECT_TRUE(log.contains(
        "Task: garbage: Skipping a line that is not a message: this is not a message {"));
    EXPECT_TRUE(log.contains("Task: garbage: Skipping a line that is not a message: [1, 2, 3]"));
}

TEST_F(BackgroundTaskTest, CommandToAnEndedChildIsDropped) {
    for (bool use_threads : {false, true}) {
        SCOPED_TRACE(mode_name(use_threads));
        test::LogCapture log;
        Recorder rec;
        auto task = start_protected_task(context(), {"diag_echo", "echo", json::array()},
                                         rec.handlers(""), use_threads);
        ASSERT_TRUE(wait_closed(*task));
        // Both calls come after the close. The termination request is logged as the command
        // terminate, and each call is dropped with the child-has-ended reason instead of reaching
        // a handler.
        task->request_termination();
        task->send_message("mod_reuse", {{"action", "use"}});
        EXPECT_TRUE(log.contains("Task: echo: Dropped the command terminate: the child has ended"));
        EXPECT_TRUE(log.contains("Task: echo: Dropped the command mod_reuse: the child has ended"));
        QTest::qWait(200);
        EXPECT_EQ(rec.calls, std::vector<std::string>{"resolve"});
    }
}

TEST_F(BackgroundTaskTest, PingsOfTheChildAreAnswered) {
    Recorder rec;
    auto task =
        start_protected_task(context(), {"diag_count_pings", "pings", {5.6}}, rec.handlers(""));
    ASSERT_TRUE(wait_closed(*task));
    ASSERT_EQ(rec.calls, std::vector<std::string>{"resolve"});
    // The child reports how many pings it sent and how many got an answer: one of each.
    EXPECT_EQ(rec.data[0], json({{"sent", 1}, {"answered", 1}}));
}

TEST_F(BackgroundTaskTest, RunningTaskOutlivesItsOwnersReference) {
    bool resolved = false;
    auto task = start_protected_task(
        context(), {"diag_echo", "echo", {"x"}},
        TaskHandlers{[&](const json& d) { resolved = d == json{"x"}; }, {}, {}});
    // The weak_ptr watches the task without keeping it alive. After reset drops the only outside
    // reference, the task must still run to its resolve and then be released within a second of
    // closing.
    std::weak_ptr<BackgroundTask> watch = task;
    task.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return resolved; }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.expired(); }, 1000)) << "released once closed";
}

TEST_F(BackgroundTaskTest, ProgramThatCannotStartIsRejected) {
    test::LogCapture log;
    Recorder rec;
    TaskContext missing = context();
    // A path that cannot be started ends like a child that exited with code -1, and the failure to
    // start is logged with the action name.
    missing.executable = "/nonexistent/VeltmarkLauncher";
    auto task =
        start_protected_task(missing, {"diag_echo", "echo", json::array()}, rec.handlers(""));
    ASSERT_TRUE(wait_closed(*task));
    EXPECT_EQ(rec.calls, std::vector<std::string>{"reject"});
    EXPECT_EQ(rec.data.at(0),
              json({{"msg", "[echo] Child process terminated unexpectedly with code -1."}}));
    EXPECT_TRUE(log.contains("Task: echo: Could not start the child process: "));
}

// The application's stop waits for a child that ends by itself within the
// bound; nothing of the task is heard afterwards.
TEST_F(BackgroundTaskTest, StopWaitsForChildrenThatEndInTime) {
    test::LogCapture log;
    Recorder rec;
    QElapsedTimer clock;
    clock.start();
    auto task = start_protected_task(context(), {"diag_resolve_then_sleep", "sleepy", {1}},
                                     rec.handlers(""));
    // stop_all_children blocks until the child ends, here after the one-second sleep of
    // diag_resolve_then_sleep, well inside the 60 s bound, so nothing is killed.
    EXPECT_EQ(BackgroundTask::stop_all_children(std::chrono::seconds(60)), 0);
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_FALSE(task->child_running());
    EXPECT_FALSE(log.contains("killing it"));
    ASSERT_TRUE(wait_closed(*task));
    // The child resolved before sleeping, yet its resolve handler is never called: resolves are
    // handled only after the child ends, and the stop dropped the handlers first.
    EXPECT_TRUE(rec.calls.empty()) << "the stop drops the handlers";
}

// On stop every child is asked to terminate; one that obeys ends, one that
// ignores the request is killed once the bound has passed.
TEST_F(BackgroundTaskTest, StopAsksEveryChildToTerminateThenKillsTheRest) {
    test::LogCapture log;
    Recorder rec;
    auto obeying = start_protected_task(
        context(), {"diag_wait_terminate", "obeying", json::array()}, rec.handlers("obeying-"));
    auto obeying_thread =
        start_protected_task(context(), {"diag_wait_terminate", "obeying thread", json::array()},
                             rec.handlers("thread-"), /*use_threads=*/true);
    // Resolves at once, then sleeps far longer than any test may run.
    auto deaf = start_protected_task(context(), {"diag_resolve_then_sleep", "deaf", {3600}},
                                     rec.handlers("deaf-"));
    // Waiting for closing_for_resolve ensures the deaf child has resolved and is in its 3600 s
    // sleep before the stop begins.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return deaf->state() == TaskState::closing_for_resolve; }, 20000));

    // With a 1500 ms bound, the two diag_wait_terminate children end on the request, and only deaf
    // is killed; its log line names the action and the bound.
    EXPECT_EQ(BackgroundTask::stop_all_children(std::chrono::milliseconds(1500)), 0);
    for (const auto& task : {obeying, obeying_thread, deaf})
        EXPECT_FALSE(task->child_running()) << task->action_name();
    EXPECT_TRUE(
        log.contains("Task: deaf did not end within 1500 ms of the request to "
                     "terminate: killing it"))
        << log.text();
    EXPECT_FALSE(log.contains("Task: obeying did not end"));
    EXPECT_FALSE(log.contains("Task: obeying thread did not end"));

    for (const auto& task : {obeying, obeying_thread, deaf}) ASSERT_TRUE(wait_closed(*task));
    EXPECT_TRUE(rec.calls.empty()) << "the stop drops the handlers";
}

// Typed handlers hear the protocol's types; a result that does not read as
// its type fails the task with the reason, progress that does not read is
// logged and skipped.
TEST_F(BackgroundTaskTest, TypedHandlersReadTheProtocolsTypes) {
    std::vector<std::string> words;
    // The first two typed tasks share failure: it must stay empty after good and be set by wrong.
    std::optional<TaskFailure> failure;
    auto good = start_typed_task<EchoTask<std::vector<std::string>>>(
        context(), {"x"},
        {[&](const std::vector<std::string>& got) { words = got; },
         [&](const TaskFailure& f) { failure = f; },
         {}},
        true);
    ASSERT_TRUE(wait_closed(*good));
    EXPECT_EQ(words, std::vector<std::string>{"x"});
    EXPECT_FALSE(failure);

    bool resolved = false;
    // An echoed list does not read as TaskText, so the resolve handler is skipped. The reject
    // handler gets a TaskFailure whose msg names the action and whose details hold the reason.
    auto wrong = start_typed_task<EchoTask<TaskText>>(
        context(), {"x"},
        {[&](const TaskText&) { resolved = true; }, [&](const TaskFailure& f) { failure = f; }, {}},
        true);
    ASSERT_TRUE(wait_closed(*wrong));
    EXPECT_FALSE(resolved);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->msg, "The launcher could not read the result of its task echo.");
    EXPECT_FALSE(failure->details.empty()) << "the reason";

    test::LogCapture log;
    int progress = 0;
    std::optional<nlohmann::json> result;
    // Each progress message fails to read as TaskText and is logged and skipped, yet the result
    // still resolves as plain JSON.
    auto burst = start_typed_task<BurstAsTexts>(context(), {2},
                                                {[&](const nlohmann::json& got) { result = got; },
                                                 {},
                                                 [&](const TaskText&, double) { ++progress; }},
                                                true);
    ASSERT_TRUE(wait_closed(*burst));
    EXPECT_EQ(progress, 0);
    EXPECT_TRUE(log.contains("The task burst sent progress that cannot be read"));
    EXPECT_EQ(result, (json{{"count", 2}}));
}

TEST(UnexpectedEndText, NamesTheActionAndCodeWithAdviceForTheTwoWindowsCodes) {
    const std::string advice =
        "\n\n\n"
        "This is probably a bug in Libtorrent that manifests itself\n"
        "if there are more than 6 network interfaces enabled on the system.\n"
        "\n"
        "To fix the issue, disable or remove unneeded interfaces until\n"
        "you have 6 or less interfaces enabled.\n"
        "\n"
        "Control Panel -> Network status and tasks -> Change adapter settings\n"
        "Then, right-click and disable unneeded interfaces.\n";
    struct Case {
        std::int32_t code;
        std::string text;
    };
    // Only the two codes that carry advice get it appended. 0xE06D7363 is 3765269347 unsigned; as
    // an int32 it wraps to 3765269347 - 4294967296 = -529697949, the number printed.
    const Case cases[] = {
        {-1073741819,
         "[sync] Child process terminated unexpectedly with code -1073741819." + advice},
        {static_cast<std::int32_t>(0xE06D7363),
         "[sync] Child process terminated unexpectedly with code -529697949." + advice},
        {-11, "[sync] Child process terminated unexpectedly with code -11."},
        {1, "[sync] Child process terminated unexpectedly with code 1."},
    };
    for (const auto& c : cases) EXPECT_EQ(unexpected_process_end_text("sync", c.code), c.text);
    // A thread ending has no exit code, so its text names only the action.
    EXPECT_EQ(unexpected_thread_end_text("checkmods"),
              "[checkmods] Child thread terminated unexpectedly.");
}

}  // namespace
}  // namespace veltmark
