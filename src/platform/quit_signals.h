#pragma once
// The requests to end the process, turned into bytes on a pipe, so that the
// GUI loop can end the way closing the window does: SIGTERM and SIGINT here;
// console control events (Ctrl+C, Ctrl+Break, the console closing) and
// WM_CLOSE to the process's hidden window on Windows, whose pipe is a
// connected loopback socket.
#include <cstdint>

namespace veltmark::platform {

// From now on each such request writes one byte to the pipe instead of ending
// the process. Returns the pipe's reading end (non-blocking; a descriptor
// here, a SOCKET on Windows); later calls return the same one. Throws
// std::system_error when the pipe cannot be made.
std::intptr_t install_quit_signal_pipe();

// The reading end, or -1 before install_quit_signal_pipe.
std::intptr_t quit_signal_fd();

// Reads what the requests have written; true when at least one arrived.
bool drain_quit_signals();

// Waits up to timeout_ms (-1: without end) for a request, then drains the
// pipe; true when one arrived. False at once before install_quit_signal_pipe.
bool wait_for_quit_signal(int timeout_ms);

}  // namespace veltmark::platform
