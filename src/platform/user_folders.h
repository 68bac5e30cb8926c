#pragma once
// The current user's folders as the system itself keeps them, not as the
// environment says.
#include <optional>
#include <string>

namespace veltmark::platform {

// The account's home folder from the user database here, the profile folder
// (FOLDERID_Profile) on Windows. Nothing when the system does not say.
std::optional<std::string> account_home_folder();

// The folder for the user's local program data: Local AppData
// (FOLDERID_LocalAppData) on Windows. Nothing here, where the XDG rules of
// the caller apply.
std::optional<std::string> local_app_data_folder();

}  // namespace veltmark::platform
