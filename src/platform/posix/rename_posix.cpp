/*
 * Moves a file only if nothing exists at the target, reporting an existing target as file_exists.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/rename.h"

namespace veltmark::platform {

bool rename_no_replace(const std::string& from, const std::string& to, std::error_code& ec) {
    // renameat2 with RENAME_NOREPLACE checks and moves in one step.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        ec.clear();
        return true;
    }
    // EINVAL or ENOSYS means the flag or the call is unsupported; any other error is final.
    if (errno != EINVAL && errno != ENOSYS) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    // A file system without the no-replace flag: look first, then move.
    struct stat st {};
    // lstat does not follow links, so even a dangling link at the target counts as existing.
    if (::lstat(to.c_str(), &st) == 0) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    ec.clear();
    return true;
}

}  // namespace veltmark::platform
