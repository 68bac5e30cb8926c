/*
 * Finds the account's home folder in the user database rather than the environment. There is no
 * local application data folder on this platform.
 */
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/user_folders.h"

namespace veltmark::platform {

std::optional<std::string> account_home_folder() {
    passwd entry{};
    passwd* found = nullptr;
    // 16 KiB holds the entry's strings. An entry that needs more makes the call fail, and the
    // result is nothing.
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return std::nullopt;
    return std::string(found->pw_dir);
}

std::optional<std::string> local_app_data_folder() {
    return std::nullopt;
}

}  // namespace veltmark::platform
