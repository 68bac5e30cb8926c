/*
 * Prepares a mod folder on disk before a sync. prepare_mod_directory makes the parent exist and be
 * writable, and removes a file or broken junction that stands where the folder belongs. When
 * asked, it then walks the folder so that every directory and file is owner-writable. Faults the
 * user has to settle go through fail, which logs the text from get_admin_error and throws
 * AdminRequiredError. Links inside the folder are judged as links and are never followed.
 */
#include "sync/mod_folders.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/junction.h"
#include "sync/admin_required_error.h"
#include "utils/paths.h"
#include "utils/walker.h"

namespace veltmark {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(std::string_view reason, const std::string& path) {
    std::string text = get_admin_error(reason, path);
    spdlog::error(text);
    throw AdminRequiredError(text);
}

// Trailing separators are stripped first: "a/b/" gives "a", a bare "b" gives ".", and a root gives
// itself.
std::string parent_of(const std::string& path) {
    fs::path p(path);
    while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    fs::path parent = p.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

bool is_access_denied(const std::error_code& ec) {
    return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted;
}

// Only the link is removed, never what it points to; mkdir_p then creates a real directory in its
// place.
void remove_broken_link_and_create(const std::string& directory) {
    if (is_broken_junction(directory)) {
        spdlog::info("torrent_utils: Removing potentially broken Junction: {}", directory);
        std::error_code ec;
        fs::remove(directory, ec);  // the link itself
        if (ec) throw fs::filesystem_error("Cannot remove link", directory, ec);
    }
    mkdir_p(directory);
}

// The entry's own type, links not followed; nothing when there is no entry.
std::optional<fs::file_type> entry_type(const std::string& path) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    // symlink_status sets an error for a missing path, so not_found is tested before the error to
    // return nothing rather than throw.
    if (type == fs::file_type::not_found) return std::nullopt;
    if (ec) throw fs::filesystem_error("Cannot query", path, ec);
    return type;
}

// A link to a directory, or one whose target is gone (a broken junction).
bool is_directory_link(const std::string& path) {
    std::error_code ec;
    // The link is followed here, and errors are ignored. A dangling link counts as a directory
    // link, so it is handled as a broken junction instead of being removed as a file.
    const fs::file_type target = fs::status(path, ec).type();
    return target == fs::file_type::directory || target == fs::file_type::not_found;
}

bool is_link(const std::string& path) {
    try {
        return platform::islink(path);
    } catch (const std::system_error&) {
        return false;
    }
}

void replace_if_broken(const std::string& directory) {
    // A broken junction is replaced by a real, writable directory; anything else is left
    // untouched.
    if (!is_broken_junction(directory)) return;
    ensure_directory_exists(directory);
    set_node_read_write(directory);
}

}  // namespace

void set_node_read_write(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    // A missing path is logged and skipped; any other query error is thrown.
    if (ec) {
        spdlog::error("Torrent_utils: exception");
        if (ec == std::errc::no_such_file_or_directory) {
            spdlog::info("Torrent_utils: file not found");
            return;
        }
        throw fs::filesystem_error("Cannot query", path, ec);
    }
    // A link's own mode is never looked at, and changing it would change its target's.
    if (fs::is_symlink(status)) return;
    // Only the owner's write bit is added, and only when it is missing, so a second call does
    // nothing.
    if ((status.permissions() & fs::perms::owner_write) != fs::perms::none) return;
    spdlog::info("Integrity: Setting write bit to file: {}", path);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    // A permission refusal becomes AdminRequiredError; any other error is thrown as
    // filesystem_error.
    if (is_access_denied(ec)) fail("file/directory is read-only and cannot be changed", path);
    if (ec) throw fs::filesystem_error("Cannot make writable", path, ec);
}

void ensure_directory_exists(const std::string& directory) {
    // On a system_error from the first try, the parent is made writable and the whole step is
    // tried once more; a second failure is reported to the user.
    try {
        remove_broken_link_and_create(directory);
        return;
    } catch (const std::system_error&) {
    }
    try {
        set_node_read_write(parent_of(directory));
        remove_broken_link_and_create(directory);
    } catch (const std::system_error&) {
        fail("directory cannot be created or is not valid", directory);
    }
}

// Only removes the broken link and leaves its place empty, unlike replace_if_broken.
void remove_broken_junction(const std::string& path) {
    try {
        if (!is_broken_junction(path)) return;
        std::error_code ec;
        fs::remove(path, ec);  // the link itself
        if (ec) throw fs::filesystem_error("Cannot remove link", path, ec);
    } catch (const std::system_error&) {
        fail("file/directory cannot be created or is not valid", path);
    }
}

void ensure_directory_structure_is_correct(const std::string& mod_folder) {
    spdlog::info("Torrent_utils: Checking read-write file access in directory: {}.", mod_folder);
    // The root gets the same three steps that the loop below applies to every subdirectory.
    set_node_read_write(mod_folder);
    replace_if_broken(mod_folder);
    if (!is_dir_writable(mod_folder)) fail("directory is not writable", mod_folder);

    // The folder itself may be a link to a reused copy and is walked; a link
    // inside it is looked at as the link itself: never entered, its target
    // never made writable. Replacing or removing it needs only its directory.
    for (WalkEntry& entry : walk(mod_folder)) {
        // A copy is iterated because entry.dirnames is changed inside the loop.
        const std::vector<std::string> names = entry.dirnames;
        for (const std::string& name : names) {
            const std::string path = join_path(entry.dirpath, name);
            spdlog::debug("Torrent_utils: Checking node: {}", path);
            // A broken junction is not skipped: it is replaced by a real directory below.
            if (is_link(path) && !is_broken_junction(path)) {
                std::erase(entry.dirnames, name);
                continue;
            }
            set_node_read_write(path);
            replace_if_broken(path);
            if (!is_dir_writable(path)) fail("directory is not writable", path);
        }
        for (const std::string& name : entry.filenames) {
            const std::string path = join_path(entry.dirpath, name);
            spdlog::debug("Torrent_utils: Checking node: {}", path);
            // A link to a file is left entirely alone, and so is its target.
            if (is_link(path)) continue;
            set_node_read_write(path);
            if (!is_file_writable(path)) fail("file is not writable", path);
        }
    }
}

void prepare_mod_directory(const std::string& mod_folder, bool check_writable) {
    const std::string parent = parent_of(mod_folder);
    // The parent has to exist and be writable before anything in it can be removed or created.
    ensure_directory_exists(parent);
    set_node_read_write(parent);

    // A directory, a link to one, or a dangling link is kept, except that a broken junction is
    // removed. Any other entry is removed so that the folder can be created.
    if (const auto type = entry_type(mod_folder)) {
        const bool directory = *type == fs::file_type::directory ||
                               (*type == fs::file_type::symlink && is_directory_link(mod_folder));
        if (directory) {
            remove_broken_junction(mod_folder);
        } else {
            // A file (or a link to one) where the folder belongs; a link goes as a link.
            std::error_code ec;
            fs::remove(mod_folder, ec);
            if (ec) fail("file/directory cannot be created or is not valid", mod_folder);
        }
    }

    // The entry is looked up again because the step above may have removed it. When no folder is
    // left, only the parent has to be writable for the sync to create the folder. An existing
    // folder is walked only when check_writable is set.
    if (entry_type(mod_folder)) {
        if (check_writable) ensure_directory_structure_is_correct(mod_folder);
    } else if (!is_dir_writable(parent)) {
        fail("directory is not writable", parent);
    }
}

}  // namespace veltmark
