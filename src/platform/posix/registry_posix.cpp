#include "platform/registry.h"

namespace veltmark::platform {

RegistryRead read_registry_value(RegistryHive, const std::string&, const std::string&,
                                 RegistryView) {
    RegistryRead read;
    read.status = RegistryRead::Status::not_implemented;
    read.error_message = "This system has no Windows registry";
    return read;
}

}  // namespace veltmark::platform
