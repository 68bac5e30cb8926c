// Stand-in for is_parent_running while the process services are not built.
// Weak, so the real definition takes over as soon as it is linked; delete this
// file then.
#include <unistd.h>

#include "utils/system_processes.h"

namespace veltmark {

namespace {
const pid_t parent_at_start = getppid();
}

__attribute__((weak)) bool is_parent_running(bool fallback) {
    // An orphan is handed to another process (init or a subreaper).
    return getppid() == parent_at_start;
}

}  // namespace veltmark
