/*
 * Tests spawn and ChildProcess using the helper program. In "echo" mode the helper writes the
 * arguments after its output path to a file, and echoed_arguments reads them back. Each
 * ARGUMENT_CASES list must therefore survive the command-line quoting and the child's splitting
 * unchanged. Other tests cover exit codes, poll with and without a timeout, keeping the result
 * across a move, and the system_error for a missing program or an empty argument list. Two more
 * check that an inheritable handle does not reach the child, and that spawn_elevated passes its
 * arguments and returns the exit code.
 */
#include "platform/spawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <system_error>

#include "platform/elevated_start.h"
#include "platform/windows/wide_text.h"
#include "windows_test_support.h"

namespace veltmark::platform {
namespace {

using test::TempFolder;

// Arguments the Windows quoting must carry through the C runtime's splitting.
const std::vector<std::vector<std::string>> ARGUMENT_CASES = {
    {"plain"},
    {"with space", "tab\there"},
    {""},
    {"", "", "after two empty"},
    {"quote\"inside", "\"", "\"\""},
    {"back\\slash", "C:\\Program Files\\Steam\\", "trailing\\"},
    {"\\\"", "a\\\\\"b", "ends with space and backslash \\"},
    {"-mod=@ace;@cba_a3", "-name=J\xC3\xBCrgen \xD0\x98\xD0\xB3\xD0\xBE\xD1\x80\xD1\x8C"},
    {"%PATH%", "a&b|c^d<e>f", "'single'"},
};

// The cases cover empty arguments, embedded quotes, backslash runs before a quote or at the end,
// and characters special to a shell. All of them must arrive as literal text.
TEST(Spawn, TheChildGetsExactlyItsArguments) {
    TempFolder dir;
    for (const auto& args : ARGUMENT_CASES) {
        const std::string out = dir / "echo.txt";
        // The helper receives "echo" and the output file first; only the arguments after these are
        // echoed back.
        std::vector<std::string> argv{test::helper_path(), "echo", out};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_EQ(spawn(argv).wait(), 0);
        // args.front() labels a failure; every case has at least one element.
        EXPECT_EQ(test::echoed_arguments(out), args) << args.front();
    }
}

TEST(Spawn, ExitCodesAndPolling) {
    EXPECT_EQ(spawn({test::helper_path(), "exit", "42"}).wait(), 42);
    EXPECT_EQ(spawn({test::helper_path(), "exit", "0"}).wait(), 0);

    auto sleeper = spawn({test::helper_path(), "sleep", "20000"});
    EXPECT_GT(sleeper.pid(), 0);
    // poll without a timeout answers at once; nullopt means the child is still running.
    EXPECT_EQ(sleeper.poll(), std::nullopt);
    EXPECT_EQ(sleeper.poll(50), std::nullopt);
    // returncode stays nullopt until an end has been observed.
    EXPECT_EQ(sleeper.returncode(), std::nullopt);

    auto quick = spawn({test::helper_path(), "sleep", "200"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(quick.poll(15000), 0);  // returns at the end, not after the timeout
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(quick.returncode(), 0);

    // The moved-to object must still control the child started as sleeper.
    ChildProcess moved = std::move(sleeper);
    // Ends the child from outside with exit code 9. The temporary Handle closes the process handle
    // after the call.
    ASSERT_TRUE(::TerminateProcess(
        win::Handle(::OpenProcess(PROCESS_TERMINATE, FALSE, moved.pid())).get(), 9));
    EXPECT_EQ(moved.wait(), 9);
    EXPECT_EQ(moved.poll(), 9);  // asking again keeps the answer
}

TEST(Spawn, MissingProgramThrowsWithTheErrorNumber) {
    try {
        spawn({"C:\\nonexistent\\veltmark-no-such-program.exe", "x"});
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        // Either code is accepted, since the folder and the file are both missing.
        EXPECT_TRUE(e.code().value() == ERROR_FILE_NOT_FOUND ||
                    e.code().value() == ERROR_PATH_NOT_FOUND)
            << e.what();
        EXPECT_EQ(e.code().category(), std::system_category());
        // The message names the program that could not be started.
        EXPECT_NE(std::string(e.what()).find("veltmark-no-such-program"), std::string::npos);
    }
    // An empty argument list is refused with the same exception type.
    EXPECT_THROW(spawn({}), std::system_error);
}

// An inheritable pipe end of this process (as a task's pipe is) must not
// reach the child: with the write end closed here, the reader sees the end
// at once, not when the child ends.
TEST(Spawn, ChildInheritsOnlyTheStandardStreams) {
    // The third field, TRUE, marks the handles inheritable, as they would be for a child that
    // inherits all handles.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, &inheritable, 0));
    win::Handle reader(read_end);
    auto child = spawn({test::helper_path(), "sleep", "5000"});
    ::CloseHandle(write_end);

    char byte;
    DWORD got = 0;
    const auto start = std::chrono::steady_clock::now();
    // The read fails with ERROR_BROKEN_PIPE only once every write end is closed. If the child held
    // a copy, the read would block until the child's five-second sleep ended.
    EXPECT_FALSE(::ReadFile(reader.get(), &byte, 1, &got, nullptr));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    // The three-second bound lies below the child's five-second sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3))
        << "the child held the pipe's write end";
    // The child is still running, so the early end did not come from its exit.
    EXPECT_EQ(child.poll(), std::nullopt);
    child.wait();
}

// Every argument goes in double quotes, nothing escaped; Wine starts the
// program without a prompt.
TEST(ElevatedStart, StartsTheProgramAndGivesItsExitCode) {
    TempFolder dir;
    const std::string out = dir / "elevated.txt";
    // The argument with a space must arrive as one argument.
    auto child = spawn_elevated(test::helper_path(), {"echo", out, "-silent", "C:\\with space"});
    ASSERT_TRUE(child);
    EXPECT_GT(child->pid(), 0);
    EXPECT_EQ(child->wait(), 0);
    EXPECT_EQ(test::echoed_arguments(out), (std::vector<std::string>{"-silent", "C:\\with space"}));

    auto failing = spawn_elevated(test::helper_path(), {"exit", "7"});
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->wait(), 7);
    // A missing program throws here as well.
    EXPECT_THROW(spawn_elevated("C:\\nonexistent\\veltmark-none.exe", {}), std::system_error);
}

}  // namespace
}  // namespace veltmark::platform
