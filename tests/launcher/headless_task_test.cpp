// The executable in child mode, run the way tools run it: a real process with
// the envelope on its standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// The test's own environment, which posix_spawn hands unchanged to the child.
extern char** environ;

namespace veltmark {
namespace {

using nlohmann::json;

// exit_code is the child's exit status, or the negated number of the signal that ended it; for
// example, SIGKILL gives -9.
struct ChildResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    // Reads until read returns 0 at end of file or -1 on error, either of which ends the loop. End
    // of file comes only once every writer has closed the pipe.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
}

// Runs `VeltmarkLauncher --background-task` with the file as standard input.
// Without keep_stdout the reading end of its standard output is closed at once.
ChildResult run_headless(const std::string& stdin_file, bool keep_stdout = true) {
    const char* executable = std::getenv("VELTMARK_EXECUTABLE");
    if (!executable) throw std::runtime_error("VELTMARK_EXECUTABLE is not set");
    int out_pipe[2], err_pipe[2];
    // O_CLOEXEC keeps the pipe ends themselves out of the child. The child gets only the copies
    // placed at descriptors 1 and 2, whose close-on-exec flag dup2 clears.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is the envelope file, so the child meets end of input right after the
    // envelope line.
    posix_spawn_file_actions_addopen(&actions, 0, stdin_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    std::vector<std::string> args{executable, "--background-task"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, executable, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends; otherwise read_all would never see end of file, since
    // the parent itself would still hold a writer.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) throw std::runtime_error("posix_spawn failed");
    // Closing the read end before the child writes makes each of its writes to standard output
    // fail with a broken pipe.
    if (!keep_stdout) close(out_pipe[0]);
    ChildResult result;
    if (keep_stdout) result.out = read_all(out_pipe[0]);
    result.err = read_all(err_pipe[0]);
    if (keep_stdout) close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return result;
}

std::vector<json> json_lines(const std::string& text) {
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A non-JSON line is reported as a failure and skipped, so the valid lines still get
        // checked.
        EXPECT_TRUE(json::accept(line)) << "not a JSON line: " << line;
        if (json::accept(line)) lines.push_back(json::parse(line));
    }
    return lines;
}

TEST(HeadlessBackgroundTask, PrintsTheMessagesAndEndsWithTheTaskThoughInputIsAtItsEnd) {
    test::TempDir dir;
    test::write_file(dir / "envelope.json",
                     R"({"action": "burst", "function": "diag_progress_burst", "args": [3]})"
                     "\n");
    auto result = run_headless((dir / "envelope.json").string());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    auto lines = json_lines(result.out);
    // Expects three progress messages with index 0 to 2, then the resolve carrying the count.
    ASSERT_EQ(lines.size(), 4u) << result.out;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i]["action"], "burst");
        EXPECT_EQ(lines[i]["status"], "progress");
        EXPECT_EQ(lines[i]["data"], json({{"index", i}}));
    }
    EXPECT_EQ(lines[3],
              json({{"action", "burst"}, {"status", "resolve"}, {"data", {{"count", 3}}}}));
    // Log lines go to standard error only.
    EXPECT_NE(result.err.find("Task: Starting new thread/process for: burst"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("Task: Closing thread/process for: burst"), std::string::npos)
        << result.err;
}

TEST(HeadlessBackgroundTask, FailureAndRefusalsAreMessagesToo) {
    struct Case {
        std::string envelope;
        int exit_code;
        std::string data_key;
        std::string data_start;
    };
    // A failing task still exits 0 and reports a details text. An unknown function, or an envelope
    // without args, exits 1 and reports a msg text.
    const Case cases[] = {
        {R"({"action": "f", "function": "diag_fail", "args": ["broken"]})", 0, "details",
         "An error occurred in a subprocess:\nBuild: "},
        {R"({"action": "f", "function": "_no_such_task", "args": []})", 1, "msg",
         "Unknown background task function: _no_such_task"},
        {R"({"action": "f", "function": "diag_echo"})", 1, "msg", "Bad task envelope: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.envelope);
        test::TempDir dir;
        test::write_file(dir / "envelope.json", c.envelope + "\n");
        auto result = run_headless((dir / "envelope.json").string());
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        auto lines = json_lines(result.out);
        ASSERT_EQ(lines.size(), 1u) << result.out;
        EXPECT_EQ(lines[0]["status"], "reject");
        // data holds the one expected key and nothing else.
        ASSERT_EQ(lines[0]["data"].size(), 1u);
        // rfind from position 0 returns 0 only when the text starts with data_start.
        EXPECT_EQ(lines[0]["data"][c.data_key].get<std::string>().rfind(c.data_start, 0), 0u)
            << lines[0];
    }
}

// Sends fifty progress messages into a closed pipe. The child must log the broken pipe, carry on
// to close the task and still exit with code 0.
TEST(HeadlessBackgroundTask, ClosedOutputDoesNotKillTheChild) {
    test::TempDir dir;
    test::write_file(dir / "envelope.json",
                     R"({"action": "burst", "function": "diag_progress_burst", "args": [50]})"
                     "\n");
    auto result = run_headless((dir / "envelope.json").string(), /*keep_stdout=*/false);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find(
                  "ConnectionWrapper: _send_message(burst): Broken pipe! The remote process has "
                  "probably terminated."),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("Task: Closing thread/process for: burst"), std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace veltmark
