#pragma once
// Whether a person watches the output.

namespace veltmark::platform {

// Standard output is a terminal (a console on Windows), not a file or a pipe.
bool stdout_is_terminal();

}  // namespace veltmark::platform
