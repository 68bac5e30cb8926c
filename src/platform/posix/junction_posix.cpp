/*
 * Answers questions about symbolic links: whether a path is one, whether it points at a directory
 * that is gone, and what it holds. It also creates such links. directory_link_word gives the word
 * used for them on this platform.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/junction.h"

namespace veltmark::platform {

bool islink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        throw std::system_error(errno, std::generic_category(), path);
    return S_ISLNK(st.st_mode);
}

// True only for a link or directory whose open fails with ENOENT. A readable target, or one denied
// by permissions, is not broken; any other failure throws.
bool is_broken_link(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        // A link to something that exists but is no directory is no junction.
        if (::stat(path.c_str(), &target) == 0 && !S_ISDIR(target.st_mode)) return false;
    } else if (!S_ISDIR(st.st_mode)) {
        return false;
    }
    DIR* d = ::opendir(path.c_str());
    if (d) {
        ::closedir(d);
        return false;
    }
    if (errno == ENOENT) return true;
    if (errno == EACCES) return false;
    throw std::system_error(errno, std::generic_category(), path);
}

std::string readlink(const std::string& path) {
    if (!islink(path)) throw NotALinkError();
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) throw std::system_error(errno, std::generic_category(), path);
        // readlink neither terminates nor reports truncation, so a result that fills the buffer
        // may be cut. The buffer doubles (256, 512, ...) until the result fits.
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

void create_symlink(const std::string& link_path, const std::string& target_path) {
    std::error_code ec;
    // The target is stored absolute and normalised, so the link does not depend on the folder it
    // sits in.
    std::filesystem::path target = std::filesystem::absolute(target_path, ec).lexically_normal();
    if (ec) throw std::system_error(ec, target_path);
    // A trailing slash leaves an empty filename: "/a/b/" becomes "/a/b", while the root keeps its
    // slash.
    if (!target.has_filename() && target != target.root_path()) target = target.parent_path();
    if (::symlink(target.c_str(), link_path.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), link_path);
}

const char* directory_link_word() {
    return "link";
}

}  // namespace veltmark::platform
