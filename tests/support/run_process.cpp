/*
 * Starts child programs with posix_spawn, with stdin, stdout and stderr on pipes and the parent's
 * environment overlaid by the caller's entries. run_process writes the input and closes stdin. It
 * then polls both output pipes until they close or the deadline passes, kills the child at the
 * deadline and reaps it in every case. RunningProcess keeps the pipes and accumulates output
 * through read_some, which wait_for_output and finish call in short slices. finish reaps the
 * child, killing it at its timeout, then drains the pipes for up to two seconds.
 */
#include "support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace veltmark::test {

namespace {

struct Spawned {
    pid_t pid;
    int in, out, err;
};

// All pipe ends are close-on-exec, so the parent's ends do not reach the child; only the dup2
// copies on 0, 1 and 2 survive the exec.
Spawned spawn_with_pipes(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

    // Caller entries replace inherited ones of the same name, and the resulting list is sorted by
    // name.
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        auto eq = kv.find('=');
        if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env) merged[k] = v;
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : merged) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (auto& s : argv_copy) args.push_back(s.data());
    args.push_back(nullptr);

    pid_t pid;
    // posix_spawn takes args[0] as a path and does no PATH search.
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must close here, or the output pipes would never report end of file.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        throw std::runtime_error(std::string("posix_spawn failed: ") + std::strerror(rc));
    }
    // Process-wide: writing to the stdin of a child that has exited now fails with an error
    // instead of killing the test.
    signal(SIGPIPE, SIG_IGN);
    return {pid, in_pipe[1], out_pipe[0], err_pipe[0]};
}

int exit_code_of(int status) {
    // A child killed by SIGKILL gives -9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& env, const std::string& input,
                          int timeout_seconds) {
    const Spawned child = spawn_with_pipes(argv, env);
    if (!input.empty()) {
        ssize_t ignored = write(child.in, input.data(), input.size());
        (void)ignored;
    }
    // Closing stdin right after the input lets a child that reads to end of file go on.
    close(child.in);

    ProcessResult result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(child.pid, SIGKILL);
            break;
        }
        // On a timeout or error the loop goes round again, so the deadline check above does the
        // killing.
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too: a closed pipe is read once more, returns 0 and is dropped.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    // Reaps the child, also after a kill, so no zombie is left.
    waitpid(child.pid, &status, 0);
    result.exit_code = exit_code_of(status);
    return result;
}

RunningProcess::RunningProcess(const std::vector<std::string>& argv,
                               const std::map<std::string, std::string>& env) {
    const Spawned child = spawn_with_pipes(argv, env);
    close(child.in);
    pid_ = child.pid;
    out_ = child.out;
    err_ = child.err;
}

RunningProcess::~RunningProcess() {
    if (!ended_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

bool RunningProcess::read_some(std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (out_ < 0 && err_ < 0) return false;
    // A closed stream's fd is -1, which poll skips. Nothing arriving within the time still counts
    // as open.
    if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return true;
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n <= 0) {
            close(fds[i].fd);
            (i == 0 ? out_ : err_) = -1;
        } else {
            (i == 0 ? result_.out : result_.err).append(buf, static_cast<size_t>(n));
        }
    }
    return out_ >= 0 || err_ >= 0;
}

bool RunningProcess::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Output read by earlier calls counts, so text that arrived before this wait is found.
        if (result_.out.find(text) != std::string::npos ||
            result_.err.find(text) != std::string::npos)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Reads in slices of at most 100 ms so the deadline is checked often. It is false once
        // both pipes close without the text.
        if (!read_some(std::min(left, std::chrono::milliseconds(100)))) return false;
    }
}

void RunningProcess::send_signal(int signal) {
    if (!ended_ && pid_ > 0) kill(pid_, signal);
}

ProcessResult RunningProcess::finish(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ended_) {
        int status = 0;
        // The pipes are read between checks, so a child blocked on a full pipe can go on and end.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            result_.exit_code = exit_code_of(status);
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            ended_ = true;
            result_.exit_code = exit_code_of(status);
            break;
        }
        // With both pipes closed, read_some returns at once, and the sleep keeps the loop from
        // spinning.
        if (!read_some(std::min(left, std::chrono::milliseconds(50))))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // What is left in the pipes (a grandchild may hold them open: not for ever).
    const auto drained = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < drained &&
           read_some(std::chrono::milliseconds(100))) {
    }
    return result_;
}

std::string launcher_executable() {
    // Both macros are defined when the tests are built.
    return VELTMARK_TEST_EXECUTABLE;
}

std::string source_dir() {
    return VELTMARK_TEST_SOURCE_DIR;
}

}  // namespace veltmark::test
