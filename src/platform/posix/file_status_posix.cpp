/*
 * Gives the size, modification time and allocated bytes of a path without following a final link.
 * entry_status does a plain lstat. EntryStatusReader keeps the last parent directory open and
 * stats names relative to it, so a run of paths in one directory reuses a single descriptor.
 * from_stat turns either result into an EntryStatus or into the error code.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_status.h"

namespace veltmark::platform {

namespace {

std::optional<EntryStatus> from_stat(int result, const struct stat& st, std::error_code& ec) {
    if (result != 0) {
        ec.assign(errno, std::generic_category());
        return std::nullopt;
    }
    ec.clear();
    // st_blocks counts units of 512 bytes whatever the file system's block size.
    return EntryStatus{static_cast<std::uint64_t>(st.st_size),
                       static_cast<std::int64_t>(st.st_mtim.tv_sec),
                       static_cast<std::uint64_t>(st.st_blocks) * 512};
}

}  // namespace

std::optional<EntryStatus> entry_status(const std::string& path, std::error_code& ec) {
    struct stat st {};
    const int result = ::lstat(path.c_str(), &st);
    return from_stat(result, st, ec);
}

EntryStatusReader::~EntryStatusReader() {
    if (directory_handle_ >= 0) ::close(directory_handle_);
}

std::optional<EntryStatus> EntryStatusReader::status(const std::string& path, std::error_code& ec) {
    const std::size_t slash = path.rfind('/');
    // A path with no slash, or one ending in a slash, has no parent/name split, so the plain
    // lookup handles it.
    if (slash == std::string::npos || slash + 1 == path.size()) return entry_status(path, ec);
    // For "/a" the parent is "/" (length 1) rather than an empty string; for "x/y" it is "x".
    const std::string_view directory(path.data(), slash == 0 ? 1 : slash);
    if (directory != directory_) {
        if (directory_handle_ >= 0) ::close(directory_handle_);
        directory_.assign(directory);
        // A failed open leaves -1 cached for this directory, so later paths in it go straight to
        // the plain lookup without another open.
        directory_handle_ = ::open(directory_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    // A directory that cannot be opened gives the plain lookup's error.
    if (directory_handle_ < 0) return entry_status(path, ec);
    struct stat st {};
    const int result =
        ::fstatat(directory_handle_, path.c_str() + slash + 1, &st, AT_SYMLINK_NOFOLLOW);
    return from_stat(result, st, ec);
}

}  // namespace veltmark::platform
