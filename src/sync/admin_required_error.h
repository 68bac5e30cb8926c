#pragma once
// The failure raised when the launcher cannot create, change or remove
// something on disk that the player can fix (permissions, read-only files,
// files held open by another program).
#include <stdexcept>
#include <string>
#include <string_view>

namespace veltmark {

// Page that explains how to take back ownership of files after a reinstall.
inline constexpr const char* FILE_OWNERSHIP_HELP_URL =
    "https://support.microsoft.com/en-us/help/308421";

// The player's text for a reason ("directory is not writable") and the path it
// concerns, with the help link in label markup.
std::string get_admin_error(std::string_view reason, std::string_view path);

// what() is the text shown to the player as it is.
class AdminRequiredError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace veltmark
