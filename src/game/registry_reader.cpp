/*
 * Reads registry values through a RegistryBackend, so that tests can replace the system's
 * registry. Each backend result becomes a value, a Registry::Error for an OS failure, or
 * RegistryNotImplemented where no registry exists. The public readers add fallbacks on top, moving
 * to the next view or hive only on NOT_FOUND_ERROR; any other error propagates at once.
 */
#include "game/registry_reader.h"

namespace veltmark {

namespace {

using platform::RegistryRead;
using platform::RegistryView;

// The backend behind system_registry: it passes each read straight to the platform layer.
class SystemRegistry : public RegistryBackend {
  public:
    RegistryRead read(platform::RegistryHive root, const std::string& key,
                      const std::string& value_name, RegistryView view) const override {
        return platform::read_registry_value(root, key, value_name, view);
    }
};

Registry::Value read_in_view(const RegistryBackend& backend, Registry::Hive root,
                             const std::string& key, const std::string& value_name,
                             RegistryView view) {
    RegistryRead r = backend.read(root, key, value_name, view);
    switch (r.status) {
        case RegistryRead::Status::ok:
            return std::move(r.value);
        case RegistryRead::Status::os_error:
            throw Registry::Error(r.error_number, r.error_message);
        case RegistryRead::Status::not_implemented:
            // not_implemented breaks out to the throw below. Any status not listed also reaches
            // it, so the function never returns without a value.
            break;
    }
    throw RegistryNotImplemented("Registry: cannot read " + key + ": " + r.error_message);
}

}  // namespace

bool registry_exists(const RegistryBackend& backend) {
    // Only a not_implemented status means there is no registry. An OS error on this probe, such as
    // not found, still counts as a registry that exists.
    return backend.read(Registry::Hive::current_user, "Software", "", RegistryView::native)
               .status != RegistryRead::Status::not_implemented;
}

namespace {

bool not_found(const Registry::Error& e) {
    return e.error_number() == Registry::NOT_FOUND_ERROR;
}

Registry::Value read_two_hives(Registry::Hive first, Registry::Hive second, const std::string& key,
                               const std::string& value_name, bool check_both_architectures,
                               const RegistryBackend& backend) {
    try {
        return Registry::ReadValue(first, key, value_name, check_both_architectures, backend);
    } catch (const Registry::Error& e) {
        // RegistryNotImplemented is not a Registry::Error, so it escapes this catch and the second
        // hive is never tried.
        if (!not_found(e)) throw;
    }
    return Registry::ReadValue(second, key, value_name, check_both_architectures, backend);
}

}  // namespace

const RegistryBackend& system_registry() {
    // A function-local static, built on first use, that every reader's default backend argument
    // refers to.
    static const SystemRegistry instance;
    return instance;
}

Registry::Error::Error(int error_number, const std::string& message)
    : std::runtime_error("[Error " + std::to_string(error_number) + "] " + message),
      error_number_(error_number) {}

Registry::Value Registry::ReadValue(Hive root, const std::string& key,
                                    const std::string& value_name, bool check_both_architectures,
                                    const RegistryBackend& backend) {
    if (!check_both_architectures)
        return read_in_view(backend, root, key, value_name, RegistryView::native);
    // The 64-bit view comes first. Only a not-found error moves on to the 32-bit view, and that
    // view's error, of any kind, reaches the caller.
    try {
        return read_in_view(backend, root, key, value_name, RegistryView::force_64);
    } catch (const Error& e) {
        if (!not_found(e)) throw;
    }
    return read_in_view(backend, root, key, value_name, RegistryView::force_32);
}

Registry::Value Registry::ReadValueMachine(const std::string& key, const std::string& value_name,
                                           bool check_both_architectures,
                                           const RegistryBackend& backend) {
    return ReadValue(Hive::local_machine, key, value_name, check_both_architectures, backend);
}

Registry::Value Registry::ReadValueCurrentUser(const std::string& key,
                                               const std::string& value_name,
                                               bool check_both_architectures,
                                               const RegistryBackend& backend) {
    return ReadValue(Hive::current_user, key, value_name, check_both_architectures, backend);
}

Registry::Value Registry::ReadValueUserAndMachine(const std::string& key,
                                                  const std::string& value_name,
                                                  bool check_both_architectures,
                                                  const RegistryBackend& backend) {
    // With both views the order is user 64-bit, user 32-bit, machine 64-bit, machine 32-bit,
    // because the view fallback runs inside each hive.
    return read_two_hives(Hive::current_user, Hive::local_machine, key, value_name,
                          check_both_architectures, backend);
}

Registry::Value Registry::ReadValueMachineAndUser(const std::string& key,
                                                  const std::string& value_name,
                                                  bool check_both_architectures,
                                                  const RegistryBackend& backend) {
    return read_two_hives(Hive::local_machine, Hive::current_user, key, value_name,
                          check_both_architectures, backend);
}

}  // namespace veltmark
