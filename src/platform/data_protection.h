#pragma once
// Sealing small secrets for the current user. On Windows the system keeps the
// user's key; on POSIX systems the key is a random 32-byte file that only its
// owner may read, at the place the caller chooses.
#include <stdexcept>
#include <string>
#include <string_view>

namespace veltmark::platform {

// The key is missing, unsafe or unusable, or the sealed bytes were not made
// with this user's key or were altered.
class DataProtectionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Seals the bytes; creates the key file (and its folder) on first use.
std::string protect_data(std::string_view plain, const std::string& key_file);

// Opens bytes sealed by protect_data with the same user's key. Never creates a key.
std::string unprotect_data(std::string_view sealed, const std::string& key_file);

}  // namespace veltmark::platform
