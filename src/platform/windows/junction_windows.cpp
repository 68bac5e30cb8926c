/*
 * Stands in for directory symlinks with NTFS junctions, which are directory reparse points holding
 * an absolute target path. create_symlink makes an empty directory and writes reparse data built
 * by junction_reparse_data onto it. readlink reads that data back and extracts the print name with
 * reparse_print_name. islink and is_broken_link look only at the reparse attribute and whether the
 * path opens through to a target.
 */
#include <windows.h>
#include <winioctl.h>

#include <filesystem>
#include <vector>

#include "platform/junction.h"
#include "platform/reparse_data.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

namespace {

// The entry itself, not what a reparse point leads to; directories included.
win::Handle open_reparse_point(const std::string& path, DWORD access) {
    win::Handle handle(::CreateFileW(
        win::system_path(path).c_str(), access,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) throw win::last_error(path);
    return handle;
}

std::wstring absolute_target(const std::string& target_path) {
    const std::wstring wide = win::widen(target_path);
    // The first call, with no buffer, returns the size needed including the terminating NUL. The
    // second returns the length without it, so a result at or above size means the path changed
    // between the calls.
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) throw win::last_error(target_path);
    std::wstring full(size, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (written == 0 || written >= size) throw win::last_error(target_path);
    // For "C:\data\" the size is 9 and 8 characters are written. The loop below then strips the
    // trailing separator to give "C:\data", while "C:\" keeps its backslash.
    full.resize(written);
    // A junction names a directory without a trailing separator, a drive root excepted.
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    return full;
}

}  // namespace

// Any reparse point counts here, not only junctions. A path that cannot be queried throws, unlike
// is_broken_link.
bool islink(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(win::system_path(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw win::last_error(path);
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool is_broken_link(const std::string& path) {
    const std::wstring wide = win::system_path(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    // An entry that does not exist, or is not a reparse point, is not a broken link.
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
    // Opened through the link: this reaches the target or says why not.
    win::Handle target(::CreateFileW(wide.c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (target.valid()) return false;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    // A denied open means something is there that may not be opened, so the link is not counted as
    // broken.
    if (error == ERROR_ACCESS_DENIED) return false;
    throw win::system_error(error, path);
}

std::string readlink(const std::string& path) {
    // No access rights are requested; the handle only serves to query the reparse data.
    win::Handle link = open_reparse_point(path, 0);
    std::vector<std::uint8_t> data(REPARSE_DATA_MAX_SIZE);
    DWORD size = 0;
    if (!::DeviceIoControl(link.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                           static_cast<DWORD>(data.size()), &size, nullptr)) {
        const DWORD error = ::GetLastError();
        // The entry carries no reparse data at all: a plain file or directory.
        if (error == ERROR_NOT_A_REPARSE_POINT) throw NotALinkError();
        throw win::system_error(error, path);
    }
    // Trimming to the bytes actually returned keeps the parser from reading the unused tail of the
    // buffer.
    data.resize(size);
    const std::u16string name = reparse_print_name(data);
    return win::narrow(std::wstring(name.begin(), name.end()));
}

void create_symlink(const std::string& link_path, const std::string& target_path) {
    // The target is made absolute before anything is created, so a bad target fails without
    // leaving a directory behind.
    const std::wstring target = absolute_target(target_path);
    const std::vector<std::uint8_t> data =
        junction_reparse_data(std::u16string(target.begin(), target.end()));
    const std::wstring link = win::system_path(link_path);
    // CreateDirectoryW fails on an existing entry, so nothing already at link_path is ever
    // overwritten.
    if (!::CreateDirectoryW(link.c_str(), nullptr)) throw win::last_error(link_path);
    DWORD error = ERROR_SUCCESS;
    {
        win::Handle directory(
            ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        DWORD unused = 0;
        if (!directory.valid())
            error = ::GetLastError();
        else if (!::DeviceIoControl(directory.get(), FSCTL_SET_REPARSE_POINT,
                                    const_cast<std::uint8_t*>(data.data()),
                                    static_cast<DWORD>(data.size()), nullptr, 0, &unused, nullptr))
            error = ::GetLastError();
    }
    if (error == ERROR_SUCCESS) return;
    // No half-made link stays behind.
    ::RemoveDirectoryW(link.c_str());
    // These two codes come from file systems without reparse support, and they get a message
    // naming both paths.
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)
        throw win::system_error(error, "The file system of " + link_path +
                                           " refuses junctions (to " + target_path + ")");
    throw win::system_error(error, "Cannot make a junction at " + link_path);
}

// The word used for a directory link on this platform.
const char* directory_link_word() {
    return "junction";
}

}  // namespace veltmark::platform
