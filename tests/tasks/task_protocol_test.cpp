/*
 * Tests the typed task layer: a TaskProtocol type gives function and action names, an Args struct
 * converted to and from a positional JSON list, and run. task_call builds the call with both names
 * and the listed arguments. table.add<T> stores run_typed_task<T> under the function name; that
 * entry reads the list into Args and calls run. Unusable arguments throw TaskArgumentsError before
 * run, so nothing is sent.
 */
#include "tasks/task_protocol.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fakes/task_messages.h"
#include "tasks/task_table.h"

namespace veltmark {
namespace {

using nlohmann::json;

// A protocol of the test's own: resolves with its two arguments joined.
struct RepeatTask {
    static constexpr const char* function = "repeat";
    static constexpr const char* action = "repeating";
    struct Args {
        std::string text;
        int times = 0;
    };
    static void run(ConnectionWrapper& connection, const Args& args) {
        std::string out;
        // With ab and 3 this gives ababab; a times of zero or less gives an empty string.
        for (int i = 0; i < args.times; ++i) out += args.text;
        connection.resolve(out);
    }
};
// The order here fixes the positions: text is argument 1 and times argument 2, as the error cases
// expect.
void to_json(json& j, const RepeatTask::Args& args) {
    j = positional::write(args.text, args.times);
}
void from_json(const json& j, RepeatTask::Args& args) {
    positional::read(j, args.text, args.times);
}

// Compile-time checks that RepeatTask meets the protocol and that TaskList membership answers
// correctly, including for an empty list.
static_assert(TaskProtocol<RepeatTask>);
static_assert(TaskList<RepeatTask>::contains<RepeatTask>);
static_assert(!TaskList<>::contains<RepeatTask>);

TEST(TaskProtocol, TheCallCarriesTheNamesAndTheArgumentsAsAList) {
    const TaskCall call = task_call<RepeatTask>({"ab", 3});
    EXPECT_EQ(call.function, "repeat");
    EXPECT_EQ(call.action, "repeating");
    EXPECT_EQ(call.args, json({"ab", 3}));
}

TEST(TaskProtocol, TheTableEntryReadsTheArgumentsAndRunsTheTask) {
    TaskTable table;
    table.add<RepeatTask>();
    // The stored entry is exactly run_typed_task<RepeatTask>, found by the function name, not the
    // action.
    EXPECT_EQ(table.find("repeat"), &run_typed_task<RepeatTask>);
    EXPECT_THROW(table.add<RepeatTask>(), std::logic_error);

    test::TaskPipe pipe("repeating");
    table.find("repeat")(pipe.connection, task_call<RepeatTask>({"ab", 3}).args);
    EXPECT_EQ(
        pipe.messages(),
        (std::vector<json>{{{"action", "repeating"}, {"status", "resolve"}, {"data", "ababab"}}}));
}

// Errors are matched by prefix: a wrong shape reports the expected count and what came instead,
// and a wrong type reports the 1-based position followed by the converter's own text.
TEST(TaskProtocol, UnusableArgumentsNameTheTaskAndThePosition) {
    const struct {
        json args;
        std::string text;
    } cases[] = {
        {json::object(),
         "Bad arguments for the task repeat: expected a list of 2 arguments, got "
         "object"},
        {json{"ab"},
         "Bad arguments for the task repeat: expected a list of 2 arguments, got a "
         "list of 1"},
        {json{"ab", 3, 4},
         "Bad arguments for the task repeat: expected a list of 2 arguments, "
         "got a list of 3"},
        {json{"ab", "three"}, "Bad arguments for the task repeat: argument 2: "},
        {json{nullptr, 3}, "Bad arguments for the task repeat: argument 1: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        test::TaskPipe pipe("repeating");
        try {
            run_typed_task<RepeatTask>(pipe.connection, c.args);
            ADD_FAILURE() << "accepted";
        } catch (const TaskArgumentsError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << e.what();
        }
        // The arguments are refused before run, so no message reaches the pipe.
        EXPECT_TRUE(pipe.messages().empty());
    }
}

}  // namespace
}  // namespace veltmark
