/*
 * Replaces a file's whole contents by writing them to a new temporary file, flushing it to disk
 * and renaming it over the path. Readers see either the old contents or the new ones. Any failure
 * after the temporary file exists removes it and throws std::system_error.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/replace_file.h"
#include "platform/temporary_name.h"

namespace veltmark::platform {

void replace_file_contents(const std::string& path, std::string_view bytes) {
    std::string temp;
    int fd = -1;
    // Up to 10 names are tried. Only EEXIST, meaning the name is already taken, leads to another
    // attempt.
    for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
        temp = temporary_name(path);
        // 0666 less the umask: the same mode a plain new file would get.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot create " + temp);

    // errno is saved before close and unlink can change it.
    auto fail = [&](const std::string& what) {
        int saved = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw std::system_error(saved, std::generic_category(), what + " " + temp);
    };
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("Cannot write");
        // A write of 0 bytes with data still left is reported as a full disk.
        if (n == 0) {
            errno = ENOSPC;
            fail("Cannot write");
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) fail("Cannot flush");
    int closed = ::close(fd);
    // Cleared before the check, so fail does not close the descriptor a second time.
    fd = -1;
    if (closed != 0) fail("Cannot close");
    if (::rename(temp.c_str(), path.c_str()) != 0) fail("Cannot rename over " + path + " from");
}

}  // namespace veltmark::platform
