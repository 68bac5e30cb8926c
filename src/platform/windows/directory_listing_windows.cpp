#include "platform/directory_listing.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

// A junction carries the directory attribute, whether its target exists or
// not, so it goes to dirnames without being opened; a symbolic link to a file does not.
bool list_directory(const std::string& path, std::vector<std::string>& dirnames,
                    std::vector<std::string>& filenames, std::error_code& ec) {
    dirnames.clear();
    filenames.clear();
    std::string pattern = path;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileExW(win::system_path(pattern).c_str(), FindExInfoBasic, &entry,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        ec.assign(static_cast<int>(::GetLastError()), std::system_category());
        return false;
    }
    for (;;) {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") {
            const bool directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            (directory ? dirnames : filenames).push_back(win::narrow(name));
        }
        if (::FindNextFileW(find, &entry)) continue;
        const DWORD error = ::GetLastError();
        ::FindClose(find);
        if (error == ERROR_NO_MORE_FILES) break;
        ec.assign(static_cast<int>(error), std::system_category());
        return false;
    }
    ec.clear();
    return true;
}

}  // namespace veltmark::platform
