#pragma once
// The one registry reader of the program. Every read opens and closes its own
// key; a missing key or value (error 2) is the only failure that moves the
// search on to the other registry view or the other hive.
#include <stdexcept>
#include <string>

#include "platform/registry.h"

namespace veltmark {

// Where the reads go: the system's registry, or an in-memory one in tests.
class RegistryBackend {
  public:
    virtual ~RegistryBackend() = default;
    virtual platform::RegistryRead read(platform::RegistryHive root, const std::string& key,
                                        const std::string& value_name,
                                        platform::RegistryView view) const = 0;
};

const RegistryBackend& system_registry();

// False where the system has no registry at all (Linux): there the programs
// are looked for in their usual folders instead.
bool registry_exists(const RegistryBackend& backend);

// This system has no registry. Deliberately not a Registry::Error.
class RegistryNotImplemented : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Registry {
  public:
    using Hive = platform::RegistryHive;
    using Value = platform::RegistryValue;

    // The system's ERROR_FILE_NOT_FOUND (that name is a macro of windows.h).
    static constexpr int NOT_FOUND_ERROR = 2;

    // A failed read: the system's error number and its text.
    class Error : public std::runtime_error {
      public:
        Error(int error_number, const std::string& message);
        int error_number() const { return error_number_; }

      private:
        int error_number_;
    };

    // An empty value_name reads the key's default value. With
    // check_both_architectures the 64-bit view is read first, then the 32-bit one.
    static Value ReadValue(Hive root, const std::string& key, const std::string& value_name,
                           bool check_both_architectures = false,
                           const RegistryBackend& backend = system_registry());
    static Value ReadValueMachine(const std::string& key, const std::string& value_name,
                                  bool check_both_architectures = false,
                                  const RegistryBackend& backend = system_registry());
    static Value ReadValueCurrentUser(const std::string& key, const std::string& value_name,
                                      bool check_both_architectures = false,
                                      const RegistryBackend& backend = system_registry());
    // Current user first, then local machine.
    static Value ReadValueUserAndMachine(const std::string& key, const std::string& value_name,
                                         bool check_both_architectures = false,
                                         const RegistryBackend& backend = system_registry());
    // Local machine first, then current user.
    static Value ReadValueMachineAndUser(const std::string& key, const std::string& value_name,
                                         bool check_both_architectures = false,
                                         const RegistryBackend& backend = system_registry());

    Registry() = delete;
};

}  // namespace veltmark
