#pragma once
// One read of a value from the Windows registry: open the key, query the
// value, close the key; and the writes that put a value there or take it away.
// Where the system has no registry every call answers not_implemented.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace veltmark::platform {

// The predefined root keys.
enum class RegistryHive { classes_root, current_user, local_machine, users, current_config };

// Which registry view to open: the process's own, or the 32-bit or 64-bit one forced.
enum class RegistryView { native, force_32, force_64 };

// A value as the registry stores it: text (an expandable string is not
// expanded), a number, a list of texts, or raw bytes.
using RegistryValue =
    std::variant<std::string, std::uint64_t, std::vector<std::string>, std::vector<std::uint8_t>>;

struct RegistryRead {
    enum class Status { ok, os_error, not_implemented };
    Status status = Status::not_implemented;
    RegistryValue value;        // when ok
    int error_number = 0;       // the system's error number, when os_error
    std::string error_message;  // the system's text for it
};

// An empty value name reads the key's default value. Key and names are UTF-8.
RegistryRead read_registry_value(RegistryHive root, const std::string& key,
                                 const std::string& value_name, RegistryView view);

// How a value is stored. A text goes as a string or an expandable string, a
// number as a 32-bit (it must fit) or 64-bit one, a list of texts as a
// multi-string, bytes as binary.
enum class RegistryType { string, expandable_string, dword, qword, multi_string, binary };

struct RegistryWrite {
    using Status = RegistryRead::Status;
    Status status = Status::not_implemented;
    int error_number = 0;
    std::string error_message;
};

// Creates the key (and its missing parents) when needed and sets the value.
// A value that does not suit the type is refused as an os_error with
// ERROR_INVALID_PARAMETER (87).
RegistryWrite write_registry_value(RegistryHive root, const std::string& key,
                                   const std::string& value_name, const RegistryValue& value,
                                   RegistryType type, RegistryView view);
RegistryWrite delete_registry_value(RegistryHive root, const std::string& key,
                                    const std::string& value_name, RegistryView view);
// Deletes a key that has no sub-keys, with its values.
RegistryWrite delete_registry_key(RegistryHive root, const std::string& key, RegistryView view);

}  // namespace veltmark::platform
