/*
 * Probes whether files can be created or written without changing their contents.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/write_probe.h"

namespace veltmark::platform {

bool create_new_file(const std::string& path) {
    // O_EXCL makes the open fail if the path exists, so an existing file is never opened.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool can_open_for_writing(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        // A denied open or a read-only file system answers false. Other failures, such as a
        // missing path, throw.
        if (errno == EACCES || errno == EPERM || errno == EROFS) return false;
        throw std::system_error(errno, std::generic_category(), path);
    }
    ::close(fd);
    return true;
}

}  // namespace veltmark::platform
