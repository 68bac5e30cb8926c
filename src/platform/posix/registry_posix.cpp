/*
 * Gives each registry call a not_implemented result with the same message, ignoring the arguments,
 * since these systems have no Windows registry.
 */
#include "platform/registry.h"

namespace veltmark::platform {

namespace {

constexpr const char* NO_REGISTRY = "This system has no Windows registry";

}  // namespace

RegistryRead read_registry_value(RegistryHive, const std::string&, const std::string&,
                                 RegistryView) {
    // Fields other than status and message keep their defaults.
    RegistryRead read;
    read.status = RegistryRead::Status::not_implemented;
    read.error_message = NO_REGISTRY;
    return read;
}

RegistryWrite write_registry_value(RegistryHive, const std::string&, const std::string&,
                                   const RegistryValue&, RegistryType, RegistryView) {
    return {RegistryWrite::Status::not_implemented, 0, NO_REGISTRY};
}

RegistryWrite delete_registry_value(RegistryHive, const std::string&, const std::string&,
                                    RegistryView) {
    return {RegistryWrite::Status::not_implemented, 0, NO_REGISTRY};
}

RegistryWrite delete_registry_key(RegistryHive, const std::string&, RegistryView) {
    return {RegistryWrite::Status::not_implemented, 0, NO_REGISTRY};
}

}  // namespace veltmark::platform
