/*
 * Checks how admin_parameters joins arguments into one parameter string, and how a task from
 * run_admin reports a running program, a killed one and a normal exit code.
 */
#include "utils/admin.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace veltmark {
namespace {

// Each argument is wrapped in double quotes and nothing inside is escaped. An inner quote or a
// trailing backslash is copied as it is.
TEST(AdminParameters, QuotesEveryArgumentAndEscapesNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string parameters;
    };
    const Case cases[] = {
        {{}, ""},
        {{"-silent", "C:\\Program Files\\plugin dir\\x.ts3_plugin"},
         "\"-silent\" \"C:\\Program Files\\plugin dir\\x.ts3_plugin\""},
        {{"", "a\"b", "end\\"}, "\"\" \"a\"b\" \"end\\\""},
    };
    for (const auto& c : cases) EXPECT_EQ(admin_parameters(c.args), c.parameters);
}

TEST(RunAdmin, TaskPollsAsNothingUntilTheProgramEnds) {
    // A 30 s sleep is still running during the first polls.
    auto task = run_admin("sleep", {"30"});
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->poll(), std::nullopt);
    EXPECT_EQ(task->poll(50), std::nullopt);
    EXPECT_EQ(task->returncode, std::nullopt);
    ::kill(task->process_handle.pid(), SIGKILL);
    // A program killed by a signal is reported as the negated signal number.
    EXPECT_EQ(task->poll(10000), -SIGKILL);
    EXPECT_EQ(task->returncode, -SIGKILL);
    // After the program has ended, wait returns the stored code.
    EXPECT_EQ(task->wait(), -SIGKILL);
}

TEST(RunAdmin, PassesTheArgumentsAsGiven) {
    // With "sh" as $0, the script exits 42 only if "a b" arrives as one argument and the empty
    // string is kept as a second one.
    auto task = run_admin(
        "/bin/sh", {"-c", "[ \"$1\" = 'a b' ] && [ -z \"$2\" ] && exit 42", "sh", "a b", ""});
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->wait(), 42);
    EXPECT_EQ(task->returncode, 42);
}

}  // namespace
}  // namespace veltmark
