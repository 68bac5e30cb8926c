#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/spawn.h"

extern char** environ;

namespace veltmark::platform {

namespace {

std::system_error os_error(int err, const std::string& what) {
    return std::system_error(err, std::system_category(), what);
}

std::atomic<bool> stdout_to_stderr{false};

int exit_code(int status) {
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace

ChildProcess spawn(const std::vector<std::string>& args) {
    if (args.empty()) throw os_error(EINVAL, "Nothing to start");
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors without close-on-exec (pipes of background tasks) stay here.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (stdout_to_stderr) posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t pid = -1;
    int err = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) throw os_error(err, args[0]);
    // Without a pidfd (old kernels) timed polls fall back to short sleeps.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return ChildProcess(pid, pidfd);
}

void set_spawned_stdout_to_stderr(bool on) {
    stdout_to_stderr = on;
}

// A program still running when its object goes gets a thread that collects
// its exit, so that it does not linger as a zombie (which would still count
// as running in the process list).
void ChildProcess::release() noexcept {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
    if (pid_ > 0 && !returncode_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            try {
                std::thread([pid = pid_] {
                    int st = 0;
                    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
                    }
                }).detach();
            } catch (const std::system_error&) {
                // No thread to spare: the zombie stays until this process ends.
            }
        }
    }
    pid_ = -1;
}

bool ChildProcess::reap(bool block) {
    if (returncode_) return true;
    if (pid_ <= 0) throw os_error(ECHILD, "No process");
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw os_error(errno, "waitpid " + std::to_string(pid_));
        if (r == 0) return false;
        returncode_ = exit_code(status);
        return true;
    }
}

std::optional<int> ChildProcess::poll(int timeout_ms) {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!reap(false)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0) return std::nullopt;
        if (handle_ >= 0) {
            pollfd p{static_cast<int>(handle_), POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
                throw os_error(errno, "poll " + std::to_string(pid_));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
        }
    }
    return returncode_;
}

int ChildProcess::wait() {
    reap(true);
    return *returncode_;
}

}  // namespace veltmark::platform
