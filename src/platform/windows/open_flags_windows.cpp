/*
 * Hands the C runtime's open flags to portable code.
 */
#include <fcntl.h>

#include "platform/open_flags.h"

namespace veltmark::platform {

OpenFlags c_runtime_open_flags() {
    return {O_RDONLY, O_WRONLY, O_CREAT, O_TRUNC};
}

}  // namespace veltmark::platform
