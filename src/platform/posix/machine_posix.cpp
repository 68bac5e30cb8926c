#include <sys/utsname.h>

#include "platform/machine.h"

namespace veltmark::platform {

std::string native_architecture() {
    struct utsname name {};
    if (::uname(&name) != 0) return {};
    return name.machine;
}

}  // namespace veltmark::platform
