/*
 * Serialises work on mods folders through a lock file in each folder, and works out which folders
 * a sync must lock. take polls each folder's lock against one shared deadline and gathers the
 * locks it gets into the returned object. mods_folders_of supplies the folder list with duplicates
 * removed, so take never waits on a lock it already holds.
 */
#include "sync/mods_folder_lock.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/file_identity.h"
#include "sync/mod.h"

namespace veltmark {

namespace {

std::string busy_text(const std::string& folder, const platform::FileLock::Held& held) {
    // The holder's process id is named only when the held lock reports one.
    const std::string holder = held.holder_pid
                                   ? fmt::format("Another launcher (process {})", *held.holder_pid)
                                   : std::string("Another launcher");
    return fmt::format(
        "{} is working on the mods folder {}. Close it, or wait until it has finished, and try "
        "again.",
        holder, folder);
}

}  // namespace

ModsFolderLock ModsFolderLock::take(const std::vector<std::string>& folders,
                                    std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    // All folders share one deadline: with the 5 s default, if the first folder takes 4 s, the
    // remaining folders share the last second.
    const auto deadline = Clock::now() + wait;
    ModsFolderLock result;
    for (const std::string& folder : folders) {
        const std::string path = (std::filesystem::path(folder) / MODS_FOLDER_LOCK_NAME).string();
        try {
            auto attempt = platform::FileLock::try_lock(path);
            while (auto* held = std::get_if<platform::FileLock::Held>(&attempt)) {
                // Throwing drops result, so the locks already taken for earlier folders are
                // released with it.
                if (Clock::now() >= deadline) throw ModsFolderBusy(busy_text(folder, *held));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                attempt = platform::FileLock::try_lock(path);
            }
            result.locks_.push_back(std::move(std::get<platform::FileLock>(attempt)));
        } catch (const std::system_error& e) {
            spdlog::warn("ModsFolderLock: Working without a lock on {}: {}", folder, e.what());
        }
    }
    return result;
}

std::vector<std::string> mods_folders_of(const std::vector<Mod>& mods) {
    // One lock per folder: a second lock on the same file, reached by
    // another spelling of its path, would find the first one held.
    std::vector<std::string> folders;
    std::vector<std::optional<platform::FileIdentity>> identities;
    for (const Mod& mod : mods) {
        if (mod.is_launcher || !mod.parent_location) continue;
        const std::string& folder = *mod.parent_location;
        const auto identity = platform::file_identity(folder);
        bool seen = false;
        for (std::size_t i = 0; i < folders.size() && !seen; ++i)
            seen = identity && identities[i] ? *identity == *identities[i] : folders[i] == folder;
        if (seen) continue;
        folders.push_back(folder);
        identities.push_back(identity);
    }
    return folders;
}

}  // namespace veltmark
