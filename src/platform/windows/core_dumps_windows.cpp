#include "platform/core_dumps.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

// Windows writes no core file by itself; what a crash leaves is the error
// reporting's box and report, which these modes switch off for this process
// and the programs it starts.
void disable_core_dumps() {
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                   SEM_NOOPENFILEERRORBOX);
}

}  // namespace veltmark::platform
