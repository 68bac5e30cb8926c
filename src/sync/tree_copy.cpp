/*
 * Copies a directory tree by building it in a fresh staging directory beside the destination and
 * renaming that into place only once it is complete. copy_tree checks both paths, makes the
 * staging directory and seeds one TreeCopy with the identities of the source and of the staging
 * directory. copy_directory then recurses through the source, and the busy set it shares across
 * the recursion is what stops loops through links. Any exception removes the staging directory
 * before it propagates, so destination is touched only by the final rename.
 */
#include "sync/tree_copy.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <random>
#include <system_error>
#include <unordered_set>

#include "platform/file_identity.h"
#include "platform/rename.h"

namespace veltmark {

namespace fs = std::filesystem;

namespace {

using platform::FileIdentity;

// One instance per copy_tree call, so every level of the copy_directory recursion shares the same
// busy set.
struct TreeCopy {
    // The source directories being copied (the current one and those above
    // it) and every directory the copy made: none of them is entered again.
    std::unordered_set<FileIdentity, platform::FileIdentityHash> busy;

    // A directory whose identity cannot be told counts as not busy.
    bool is_busy(const std::optional<FileIdentity>& id) const { return id && busy.contains(*id); }

    void make_directory(const fs::path& to) {
        // create_directory returns false when the path already exists; the copy refuses to merge
        // into it rather than write over its content.
        if (!fs::create_directory(to))
            throw fs::filesystem_error("Cannot copy over an existing directory", to,
                                       std::make_error_code(std::errc::file_exists));
        // Registering the new directory keeps a link inside the source that leads into the copy
        // from being followed, so the copy never copies itself.
        if (auto id = platform::file_identity(to.string())) busy.insert(*id);
    }

    void copy_directory(const fs::path& from, const fs::path& to) {
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            const fs::path target = to / entry.path().filename();
            std::error_code ec;
            // The status follows links, so a link to a directory is copied as a directory. A
            // dangling link yields not_found together with an error code, which is why not_found
            // is tested before ec.
            const fs::file_type type = entry.status(ec).type();  // links followed
            if (type == fs::file_type::not_found) {
                spdlog::warn("copy_tree: Not copying {}: the link leads nowhere",
                             entry.path().string());
                continue;
            }
            if (ec) throw fs::filesystem_error("Cannot query", entry.path(), ec);
            if (type != fs::file_type::directory) {
                // The copy takes the content a link leads to and gets a new modification time,
                // which the next line replaces with the source's.
                fs::copy_file(entry.path(), target);
                fs::last_write_time(target, fs::last_write_time(entry.path()));
                continue;
            }
            const auto id = platform::file_identity(entry.path().string());
            // Busy means an ancestor still being copied, or a directory of the copy itself.
            if (is_busy(id)) {
                spdlog::warn("copy_tree: Not copying {}: it leads back into the copy",
                             entry.path().string());
                continue;
            }
            // The identity stays busy only while its subtree is copied and is erased afterwards.
            // Two sibling links to the same directory are therefore both copied, because that is
            // no loop.
            if (id) busy.insert(*id);
            make_directory(target);
            copy_directory(entry.path(), target);
            // Set after the recursion, because creating the children updates the directory's time.
            fs::last_write_time(target, fs::last_write_time(entry.path()));
            if (id) busy.erase(*id);
        }
    }
};

// A new empty directory beside destination, named after it.
fs::path make_staging_directory(const fs::path& destination) {
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        char suffix[16];
        // For example, destination "mods/@x" yields a staging path such as
        // "mods/@x.copying-1a2b3c4d".
        std::snprintf(suffix, sizeof suffix, ".copying-%08x", static_cast<unsigned>(random()));
        fs::path staging = destination;
        staging += suffix;
        // A false result means the name is taken, so another random suffix is tried.
        if (fs::create_directory(staging)) return staging;
        // Attempts 0 to 100 give 101 names before giving up.
        if (attempt == 100)
            throw fs::filesystem_error("Cannot make a staging directory", staging,
                                       std::make_error_code(std::errc::file_exists));
    }
}

}  // namespace

void copy_tree(const std::string& source, const std::string& destination) {
    // is_directory follows links, so a link to a directory is accepted as the source.
    if (!fs::is_directory(source))
        throw fs::filesystem_error("Not a directory", source,
                                   std::make_error_code(std::errc::not_a_directory));
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link at destination also counts as an
    // existing path.
    if (fs::symlink_status(destination, ec).type() != fs::file_type::not_found)
        throw fs::filesystem_error("Cannot copy over an existing path", destination,
                                   std::make_error_code(std::errc::file_exists));
    // The tree is built under another name and moved into place whole, so a
    // failed copy leaves nothing that could pass for the mod folder.
    const fs::path staging = make_staging_directory(destination);
    try {
        TreeCopy copy;
        if (auto id = platform::file_identity(source)) copy.busy.insert(*id);
        if (auto id = platform::file_identity(staging.string())) copy.busy.insert(*id);
        copy.copy_directory(source, staging);
        fs::last_write_time(staging, fs::last_write_time(source));
        // The rename does not replace, so anything that appeared at destination during the copy
        // makes it fail and the staging tree is removed.
        if (!platform::rename_no_replace(staging.string(), destination, ec))
            throw fs::filesystem_error("Cannot move the copy into place", staging, destination, ec);
    } catch (...) {
        // A cleanup failure is ignored so that it cannot hide the exception being rethrown.
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        throw;
    }
}

}  // namespace veltmark
