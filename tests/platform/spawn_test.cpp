#include "platform/spawn.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace veltmark::platform {
namespace {

TEST(Spawn, ReportsExitCodeAndSignal) {
    EXPECT_EQ(spawn({"/bin/sh", "-c", "exit 3"}).wait(), 3);
    EXPECT_EQ(spawn({"sh", "-c", "exit 0"}).wait(), 0);  // found on PATH

    auto sleeper = spawn({"sleep", "30"});
    ASSERT_EQ(::kill(sleeper.pid(), SIGTERM), 0);
    EXPECT_EQ(sleeper.wait(), -SIGTERM);
    EXPECT_EQ(sleeper.returncode(), -SIGTERM);
    EXPECT_EQ(sleeper.poll(), -SIGTERM);  // asking again keeps the answer
}

TEST(Spawn, PollIsEmptyWhileRunningAndWaitsUpToTheTimeout) {
    auto child = spawn({"sleep", "30"});
    EXPECT_EQ(child.poll(), std::nullopt);
    EXPECT_EQ(child.poll(50), std::nullopt);
    EXPECT_EQ(child.returncode(), std::nullopt);

    auto quick = spawn({"/bin/sh", "-c", "sleep 0.2; exit 5"});
    EXPECT_EQ(quick.poll(10000), 5);  // returns at the end, not after the timeout
    ::kill(child.pid(), SIGKILL);
    EXPECT_EQ(child.wait(), -SIGKILL);
}

TEST(Spawn, MissingProgramThrowsWithTheErrorNumber) {
    try {
        spawn({"/nonexistent/veltmark-no-such-program", "x"});
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
        EXPECT_NE(std::string(e.what()).find("veltmark-no-such-program"), std::string::npos);
    }
    EXPECT_THROW(spawn({}), std::system_error);
}

TEST(Spawn, ChildInheritsNoOtherDescriptor) {
    // A pipe without close-on-exec: if the child kept its write end, the
    // reader would not see the end of the pipe.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto child = spawn({"sleep", "30"});
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    ::close(fds[0]);
    ::kill(child.pid(), SIGKILL);
    child.wait();
}

TEST(Spawn, DiscardedChildIsCollectedWhenItEnds) {
    int pid;
    {
        auto child = spawn({"/bin/sh", "-c", "sleep 0.2"});
        pid = child.pid();
    }
    // Once collected the pid is no longer a child of this process.
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i) ::usleep(10000);
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace veltmark::platform

namespace veltmark::platform {
namespace {

// A background child's standard output carries its messages: programs it
// starts must write to its standard error instead.
TEST(Spawn, StartedProgramsCanBeKeptOffStandardOutput) {
    char out_name[] = "/tmp/veltmark-spawn-out-XXXXXX";
    char err_name[] = "/tmp/veltmark-spawn-err-XXXXXX";
    int out_fd = mkstemp(out_name), err_fd = mkstemp(err_name);
    ASSERT_GE(out_fd, 0);
    ASSERT_GE(err_fd, 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        set_spawned_stdout_to_stderr(true);
        int code = spawn({"/bin/sh", "-c", "echo diverted"}).wait();
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto size_of = [](int fd) { return lseek(fd, 0, SEEK_END); };
    EXPECT_EQ(size_of(out_fd), 0);
    EXPECT_EQ(size_of(err_fd), static_cast<off_t>(sizeof("diverted")));
    close(out_fd);
    close(err_fd);
    unlink(out_name);
    unlink(err_name);
}

}  // namespace
}  // namespace veltmark::platform
