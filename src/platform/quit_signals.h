#pragma once
// The signals that ask the process to end (SIGTERM, SIGINT), turned into bytes
// on a pipe, so that the GUI loop can end the way closing the window does.

namespace veltmark::platform {

// From now on each such signal writes one byte to a pipe instead of ending the
// process. Returns the pipe's reading end (non-blocking); later calls return
// the same one. Throws std::system_error when the pipe cannot be made.
int install_quit_signal_pipe();

// The reading end, or -1 before install_quit_signal_pipe.
int quit_signal_fd();

// Reads what the signals have written; true when at least one arrived.
bool drain_quit_signals();

}  // namespace veltmark::platform
