/*
 * Probes writability on Windows by creating or opening a file under its long-path name; the Handle
 * closes the file at once.
 */
#include "platform/windows/wide_text.h"
#include "platform/write_probe.h"

namespace veltmark::platform {

bool create_new_file(const std::string& path) {
    win::Handle file(::CreateFileW(win::system_path(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid();
}

// Append access with every sharing mode asks only for write. The listed refusals return false, and
// any other error, such as a missing file, throws with the path.
bool can_open_for_writing(const std::string& path) {
    win::Handle file(::CreateFileW(win::system_path(path).c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid()) return true;
    const DWORD error = ::GetLastError();
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return false;
        default:
            throw win::system_error(error, path);
    }
}

}  // namespace veltmark::platform
