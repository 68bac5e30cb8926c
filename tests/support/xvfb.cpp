/*
 * Starts an Xvfb server that picks a free display number itself and reports it back through a
 * pipe. The constructor reads that report before returning, so `display()` is valid as soon as the
 * object exists. The destructor terminates and reaps the server. Window listings come from running
 * xwininfo against that display.
 */
#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "support/run_process.h"

// Passed to `posix_spawn`, so Xvfb inherits the test's environment.
extern char** environ;

namespace veltmark::test {

namespace {

constexpr const char* XVFB = "/usr/bin/Xvfb";
constexpr const char* XWININFO = "/usr/bin/xwininfo";

}  // namespace

bool Xvfb::available() {
    return access(XVFB, X_OK) == 0 && access(XWININFO, X_OK) == 0;
}

Xvfb::Xvfb() {
    int fds[2];
    // Both ends are close-on-exec; only the copy that `dup2` puts on descriptor 3 is open in Xvfb,
    // because `dup2` clears that flag on the new descriptor.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Xvfb writes the display number it chose to descriptor 3.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    // Xvfb's own output goes to /dev/null, keeping the test log clean.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string x = XVFB;
    std::string fd_option = "-displayfd", fd = "3", no_tcp = "-nolisten", tcp = "tcp",
                screen = "-screen", number = "0", size = "1280x1024x24";
    char* argv[] = {x.data(),      fd_option.data(), fd.data(),   no_tcp.data(), tcp.data(),
                    screen.data(), number.data(),    size.data(), nullptr};
    pid_t pid;
    const int rc = posix_spawn(&pid, XVFB, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end, so if Xvfb exits the read below sees end of file and does
    // not wait forever.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error(std::string("Xvfb did not start: ") + std::strerror(rc));
    }
    pid_ = pid;
    std::string number_text;
    pollfd wait_for{fds[0], POLLIN, 0};
    // Reads until a line break arrives; each poll waits at most 20 seconds, and a timeout, error
    // or end of file stops the loop.
    while (number_text.find('\n') == std::string::npos && poll(&wait_for, 1, 20000) > 0) {
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number_text.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    // Without a complete line the server is killed and reaped, so no stray process outlives the
    // exception.
    if (number_text.find('\n') == std::string::npos) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb named no display");
    }
    // For example, "1\n" from Xvfb gives ":1".
    display_ = ":" + number_text.substr(0, number_text.find('\n'));
}

// `pid_` stays -1 when the constructor threw before spawning.
Xvfb::~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

std::string Xvfb::window_names() const {
    return run_process({XWININFO, "-root", "-tree", "-display", display_}, {}, {}, 10).out;
}

}  // namespace veltmark::test
