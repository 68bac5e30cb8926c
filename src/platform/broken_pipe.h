#pragma once
// Writes to a pipe whose reader has gone.

namespace veltmark::platform {

// Makes such a write fail with an error instead of ending the process.
void ignore_broken_pipe_signal();

}  // namespace veltmark::platform
