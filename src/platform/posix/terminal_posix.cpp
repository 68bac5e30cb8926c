/*
 * Tells whether standard output is a terminal, using isatty.
 */
#include <unistd.h>

#include "platform/terminal.h"

namespace veltmark::platform {

bool stdout_is_terminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace veltmark::platform
