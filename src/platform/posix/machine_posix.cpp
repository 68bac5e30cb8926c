#include <sys/utsname.h>

#include "platform/machine.h"

namespace veltmark::platform {

std::string native_architecture() {
    struct utsname name {};
    if (::uname(&name) != 0) return {};
    return name.machine;
}

// Here they run through Proton or Wine.
bool runs_windows_programs_natively() {
    return false;
}

}  // namespace veltmark::platform
