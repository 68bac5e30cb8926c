/*
 * SIGPIPE is set to SIG_IGN, so such writes fail with EPIPE.
 */
#include <csignal>

#include "platform/broken_pipe.h"

namespace veltmark::platform {

void ignore_broken_pipe_signal() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace veltmark::platform
