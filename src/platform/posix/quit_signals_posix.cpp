/*
 * Turns SIGTERM and SIGINT into bytes on a non-blocking pipe, so the program can notice a quit
 * request through poll or a read rather than inside a signal handler. install_quit_signal_pipe
 * must run first. Until it does, the other calls find no pipe and report no request.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include "platform/quit_signals.h"

namespace veltmark::platform {

namespace {

int read_end = -1;
// The handler reads this, so it is a volatile sig_atomic_t.
volatile sig_atomic_t write_end = -1;

void on_quit_signal(int) {
    // errno is saved and restored so the interrupted code sees its own value.
    const int saved = errno;
    const char byte = 'q';
    // A full pipe already holds a request; nothing more to tell.
    [[maybe_unused]] ssize_t ignored = ::write(write_end, &byte, 1);
    errno = saved;
}

}  // namespace

std::intptr_t install_quit_signal_pipe() {
    // A second install returns the pipe already made.
    if (read_end >= 0) return read_end;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot make the signal pipe");
    read_end = fds[0];
    write_end = fds[1];
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets most interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT}) ::sigaction(signal, &action, nullptr);
    return read_end;
}

std::intptr_t quit_signal_fd() {
    return read_end;
}

bool drain_quit_signals() {
    if (read_end < 0) return false;
    bool any = false;
    char buffer[64];
    while (::read(read_end, buffer, sizeof buffer) > 0) any = true;
    return any;
}

bool wait_for_quit_signal(int timeout_ms) {
    if (read_end < 0) return false;
    pollfd fd{read_end, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) < 0 && errno != EINTR)
        throw std::system_error(errno, std::generic_category(), "Cannot wait on the signal pipe");
    return drain_quit_signals();
}

}  // namespace veltmark::platform
