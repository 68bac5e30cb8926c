/*
 * Reports the machine's processor architecture as a short name and states that this platform runs
 * Windows programs without help.
 */
#include "platform/machine.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

std::string native_architecture() {
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    // GetNativeSystemInfo gives the real machine's architecture even when this process runs under
    // emulation.
    switch (info.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_AMD64:
            return "AMD64";
        case PROCESSOR_ARCHITECTURE_ARM64:
            return "ARM64";
        case PROCESSOR_ARCHITECTURE_INTEL:
            return "x86";
        case PROCESSOR_ARCHITECTURE_ARM:
            return "ARM";
        case PROCESSOR_ARCHITECTURE_IA64:
            return "IA64";
        default:
            // An architecture not listed here gives an empty string.
            return {};
    }
}

bool runs_windows_programs_natively() {
    return true;
}

}  // namespace veltmark::platform
