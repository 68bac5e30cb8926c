// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include "platform/user_folders.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

namespace {

// Asks the shell for the folder's path and gives nothing when the call fails; the returned buffer
// is freed with CoTaskMemFree on every path, also when it is null.
std::optional<std::string> known_folder(const KNOWNFOLDERID& id) {
    wchar_t* path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::string> folder;
    if (SUCCEEDED(result) && path) folder = win::narrow(path);
    ::CoTaskMemFree(path);
    return folder;
}

}  // namespace

std::optional<std::string> account_home_folder() {
    return known_folder(FOLDERID_Profile);
}

std::optional<std::string> local_app_data_folder() {
    return known_folder(FOLDERID_LocalAppData);
}

}  // namespace veltmark::platform
