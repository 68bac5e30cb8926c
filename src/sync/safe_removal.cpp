#include "sync/safe_removal.h"

#include <filesystem>
#include <system_error>

namespace veltmark {

namespace fs = std::filesystem;

std::string absolute_normalised(const std::string& path) {
    fs::path normal = fs::absolute(fs::path(path)).lexically_normal();
    // "a/b/" normalises to "a/b/": drop the empty last component.
    if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
    return normal.string();
}

void _unlink_safety_assert(const std::string& guard_directory, const std::string& target,
                           std::string_view action) {
    const fs::path guard = absolute_normalised(guard_directory);
    const fs::path checked = absolute_normalised(target);
    auto t = checked.begin();
    for (auto g = guard.begin(); g != guard.end(); ++g, ++t) {
        if (t == checked.end() || *g != *t) {
            throw GuardViolationError("Something fishy is happening. Attempted to " +
                                      std::string(action) + " " + checked.string() +
                                      " which is not inside " + guard.string() + "!");
        }
    }
}

void _safer_unlink(const std::string& guard_directory, const std::string& file) {
    _unlink_safety_assert(guard_directory, file, "remove");
    std::error_code ec;
    // A file link is a file of its own here: the link goes, its target stays.
    if (fs::symlink_status(file, ec).type() == fs::file_type::directory)
        ec = std::make_error_code(std::errc::is_a_directory);
    else
        fs::remove(file, ec);
    if (ec) throw fs::filesystem_error("Cannot remove file", file, ec);
}

void _safer_rmtree(const std::string& guard_directory, const std::string& directory) {
    _unlink_safety_assert(guard_directory, directory, "remove");
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(directory, ec).type();
    if (type == fs::file_type::not_found) return;  // already gone
    if (!ec && type != fs::file_type::directory && type != fs::file_type::symlink)
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) throw fs::filesystem_error("Cannot remove directory", directory, ec);
    // Removes an empty directory, or a link or junction as such.
    fs::remove(directory, ec);
    if (!ec) return;
    if (ec != std::errc::directory_not_empty && ec != std::errc::file_exists)
        throw fs::filesystem_error("Cannot remove directory", directory, ec);
    // A real directory with content: remove_all deletes the links it meets
    // without descending through them.
    fs::remove_all(directory, ec);
    if (ec) throw fs::filesystem_error("Cannot remove directory", directory, ec);
}

}  // namespace veltmark
