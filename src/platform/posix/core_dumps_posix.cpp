/*
 * Both core-size limits drop to zero; unprivileged code cannot raise them again.
 */
#include <sys/resource.h>

#include "platform/core_dumps.h"

namespace veltmark::platform {

void disable_core_dumps() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

}  // namespace veltmark::platform
