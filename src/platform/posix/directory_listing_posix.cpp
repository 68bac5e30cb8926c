/*
 * Splits the entries of one directory into subdirectory names and other names, leaving out "." and
 * "..". list_directory takes the entry type that readdir reports. For links and entries of unknown
 * type it calls is_directory_entry, which stats the name relative to the open directory's
 * descriptor. A failure to open or to read gives a false return and sets the error code.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/directory_listing.h"

namespace veltmark::platform {

namespace {

// Whether an entry whose type the listing does not settle counts as a directory.
bool is_directory_entry(int directory, const char* name, bool known_link) {
    struct stat st {};
    if (::fstatat(directory, name, &st, 0) == 0) return S_ISDIR(st.st_mode);
    // Its target is gone (or cannot be reached): a link is listed as a directory.
    if (known_link) return true;
    // With no known link, an entry that cannot be followed counts as a directory only if it is a
    // link itself, such as a dangling one.
    return ::fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

bool list_directory(const std::string& path, std::vector<std::string>& dirnames,
                    std::vector<std::string>& filenames, std::error_code& ec) {
    dirnames.clear();
    filenames.clear();
    DIR* stream = ::opendir(path.c_str());
    if (!stream) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    const int directory = ::dirfd(stream);
    for (;;) {
        // readdir returns null both at the end and on error. Only errno, cleared before each call,
        // tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry) break;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        bool is_directory = false;
        switch (entry->d_type) {
            case DT_DIR:
                is_directory = true;
                break;
            case DT_LNK:
                is_directory = is_directory_entry(directory, name, true);
                break;
            case DT_UNKNOWN:
                is_directory = is_directory_entry(directory, name, false);
                break;
            default:
                break;
        }
        (is_directory ? dirnames : filenames).emplace_back(name);
    }
    // Taken before closedir, which may change errno.
    const int error = errno;
    ::closedir(stream);
    if (error != 0) {
        ec.assign(error, std::generic_category());
        return false;
    }
    ec.clear();
    return true;
}

}  // namespace veltmark::platform
