/*
 * Reads and sets the access and modification times of a path to the nanosecond, following links.
 * Each throws std::system_error naming the path when the system call fails.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/file_times.h"

namespace veltmark::platform {

FileTimes file_times(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::system_error(errno, std::generic_category(), "stat " + path);
    return {st.st_atim.tv_sec, st.st_atim.tv_nsec, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

void set_file_times(const std::string& path, const FileTimes& t) {
    // utimensat takes the access time first, then the modification time.
    const struct timespec times[2] = {{t.access_seconds, t.access_nanoseconds},
                                      {t.modify_seconds, t.modify_nanoseconds}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::system_error(errno, std::generic_category(), "utimensat " + path);
}

}  // namespace veltmark::platform
