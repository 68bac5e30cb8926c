/*
 * Replaces a mod folder with a link to a copy elsewhere. The existing entry is first removed as a
 * link or an empty directory, and the player is asked only when the folder has content. The link
 * is then created between two prepare_mod_directory calls, and a failure there removes it again
 * before the exception goes on.
 */
#include "sync/symlink_mod.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>

#include "platform/junction.h"
#include "sync/admin_required_error.h"
#include "sync/mod_folders.h"
#include "sync/safe_removal.h"
#include "utils/markup_escape.h"

namespace veltmark {

namespace fs = std::filesystem;

namespace {

// Removes a link as a link, or an empty directory; never anything below.
std::error_code remove_link_or_empty_directory(const std::string& path) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    // A missing path counts as removed, so a first link needs no deletion.
    if (type == fs::file_type::not_found) return {};
    if (ec) return ec;
    if (type != fs::file_type::symlink && type != fs::file_type::directory)
        return std::make_error_code(std::errc::not_a_directory);
    fs::remove(path, ec);
    return ec;
}

bool is_not_empty(const std::error_code& ec) {
    // POSIX lets removing a non-empty directory report either of these two codes.
    return ec == std::errc::directory_not_empty || ec == std::errc::file_exists;
}

// Asks before the folder goes with its content; false when the player said no.
bool delete_whole_folder(const std::string& mod_folder, const AskYesNo& ask) {
    if (!ask(folder_deletion_question(mod_folder))) return false;
    try {
        // Any failure to delete becomes AdminRequiredError, which symlink_task turns into a reject
        // carrying this text.
        _safer_rmtree(mod_folder, mod_folder);
    } catch (const std::exception&) {
        throw AdminRequiredError(
            "\nAn error happened while deleting the directory:\n\n" + escape_markup(mod_folder) +
            "\n\nThis may be because the laucnher does not have the permissions required.\n"
            "You need to delete it manually to proceed.\n");
    }
    return true;
}

}  // namespace

YesNoQuestion folder_deletion_question(const std::string& mod_folder) {
    return {
        "To perform this action, the following directory will first have to be completely "
        "deleted:\n" +
            mod_folder + "\n\nAre you sure you want to continue?\n",
        "Are you sure?"};
}

bool symlink_mod(const std::string& mod_folder, const std::string& real_location,
                 const AskYesNo& ask) {
    const std::error_code removed = remove_link_or_empty_directory(mod_folder);
    if (is_not_empty(removed)) {
        if (!delete_whole_folder(mod_folder, ask)) return false;
    } else if (removed) {
        // Other errors, such as a regular file at the path, are thrown without asking the player.
        throw fs::filesystem_error("Cannot remove", mod_folder, removed);
    }

    try {
        prepare_mod_directory(mod_folder, false);
        platform::create_symlink(mod_folder, real_location);
        prepare_mod_directory(mod_folder, true);
    } catch (...) {
        // A clean-up error is only logged, so the original exception is rethrown unchanged.
        if (const std::error_code ec = remove_link_or_empty_directory(mod_folder))
            spdlog::error("symlink_mod: Error while deleting: {} {}", mod_folder, ec.message());
        throw;
    }
    return true;
}

}  // namespace veltmark
