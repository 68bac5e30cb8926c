#include "platform/broken_pipe.h"

namespace veltmark::platform {

// Windows sends no signal for it: such a write already fails with
// ERROR_NO_DATA (a pipe) or a socket error, and the process goes on.
void ignore_broken_pipe_signal() {}

}  // namespace veltmark::platform
