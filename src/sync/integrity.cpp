#include "sync/integrity.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "platform/file_status.h"
#include "sync/safe_removal.h"
#include "sync/whitelist.h"
#include "utils/file_hashing.h"
#include "utils/unicode_helpers.h"
#include "utils/walker.h"

namespace veltmark {

namespace {

namespace fs = std::filesystem;

enum class Action { warn, remove, ignore };

Action parse_action(std::string_view action) {
    if (action == "warn") return Action::warn;
    if (action == "remove") return Action::remove;
    if (action == "ignore") return Action::ignore;
    throw std::invalid_argument("Unknown action: " + std::string(action));
}

// One run of the directory check. Every set is keyed by case-folded relative
// paths; the maps remember the torrent's own spelling for paths that are
// looked up on disk by name.
class DirectoryCheck {
  public:
    DirectoryCheck(const std::vector<std::string>& files_list, const std::string& base_directory,
                   Action action, const std::optional<Checksums>& checksums)
        : action_(action) {
        ParsedFilesList parsed = parse_files_list(files_list, checksums);
        for (const auto& path : filter_out_whitelisted(parsed.files))
            files_.emplace(casefold(path), path);
        for (const auto& dir : filter_out_whitelisted(parsed.dirs)) dirs_.insert(casefold(dir));
        for (const auto& top : parsed.top_dirs) top_dirs_.emplace(casefold(top), top);
        if (parsed.checksums) {
            checksums_.emplace();
            for (const auto& [path, digest] : *parsed.checksums)
                checksums_->emplace(casefold(path), digest);
        }
        base_ = absolute_normalised(base_directory);
        prefix_ = join_path(base_, "");
    }

    bool run() {
        spdlog::debug("check_mod_directories: Verifying base_directory: {}", base_);
        try {
            return check_top_directories() && check_files_not_met() && check_dirs_not_met();
        } catch (const fs::filesystem_error& e) {
            spdlog::debug("check_mod_directories: {}", e.what());
            return false;
        }
    }

  private:
    bool check_top_directories() {
        for (const auto& [folded, top] : top_dirs_) {
            dirs_.erase(folded);
            if (is_whitelist_name(top)) continue;
            const std::string top_path = join_path(base_, top);
            _unlink_safety_assert(base_, top_path, "enter");
            // A root directory that is the base directory itself ("." in the
            // list) would put the neighbouring mods within reach.
            if (absolute_normalised(top_path) == base_) {
                throw GuardViolationError("Something fishy is happening. Attempted to enter " +
                                          base_ + " which is not inside " + base_ + "!");
            }
            if (!walk_top_directory(top_path)) return false;
        }
        return true;
    }

    bool walk_top_directory(const std::string& top_path) {
        auto raise = [](const fs::filesystem_error& e) { throw e; };
        for (auto& entry : walk(top_path, raise)) {
            const std::string rel_dir = entry.dirpath.substr(prefix_.size());
            spdlog::debug("check_mod_directories: In directory: {}", rel_dir);
            for (const auto& name : entry.filenames) {
                if (!check_file(top_path, entry.dirpath, rel_dir, name)) return false;
            }
            const std::vector<std::string> names = entry.dirnames;
            for (const auto& name : names) {
                if (!check_subdirectory(top_path, entry, rel_dir, name)) return false;
            }
        }
        return true;
    }

    bool check_file(const std::string& top_path, const std::string& dirpath,
                    const std::string& rel_dir, const std::string& name) {
        const std::string rel = join_path(rel_dir, name);
        if (is_whitelist_name(name)) {
            spdlog::debug("check_mod_directories: File {} in WHITELIST_NAME, skipping...", rel);
            files_.erase(casefold(rel));
            return true;
        }
        const std::string folded = casefold(rel);
        if (files_.erase(folded)) return checksum_matches(folded, rel, join_path(dirpath, name));

        const std::string path = join_path(dirpath, name);
        switch (action_) {
            case Action::remove:
                spdlog::info("check_mod_directories: Removing file: {}", path);
                _safer_unlink(top_path, path);
                return true;
            case Action::warn:
                spdlog::info("check_mod_directories: Superfluous file: {}", path);
                return false;
            case Action::ignore:
                return true;
        }
        return true;
    }

    bool check_subdirectory(const std::string& top_path, WalkEntry& entry,
                            const std::string& rel_dir, const std::string& name) {
        const std::string rel = join_path(rel_dir, name);
        if (is_whitelist_name(name)) {
            leave_out(entry, name);
            dirs_.erase(casefold(rel));
            return true;
        }
        if (dirs_.erase(casefold(rel))) return true;

        const std::string path = join_path(entry.dirpath, name);
        switch (action_) {
            case Action::remove:
                spdlog::info("check_mod_directories: Removing directory: {}", path);
                leave_out(entry, name);
                _safer_rmtree(top_path, path);
                return true;
            case Action::warn:
                spdlog::info("check_mod_directories: Superfluous directory: {}", path);
                return false;
            case Action::ignore:
                return true;
        }
        return true;
    }

    // Listed files that the walk did not meet: files directly in the base
    // directory, under a passed-over root directory, or missing.
    bool check_files_not_met() {
        for (const auto& [folded, rel] : files_) {
            const std::string path = join_path(base_, rel);
            std::error_code ec;
            if (!fs::is_regular_file(path, ec)) {
                spdlog::info(
                    "check_mod_directories: File paths missing on disk, setting retval to False");
                spdlog::info("check_mod_directories: {}", path);
                return false;
            }
            if (!checksum_matches(folded, rel, path)) return false;
        }
        return true;
    }

    bool check_dirs_not_met() {
        if (dirs_.empty()) return true;
        std::vector<std::string> missing(dirs_.begin(), dirs_.end());
        std::sort(missing.begin(), missing.end());
        std::string joined;
        for (const auto& dir : missing) joined += (joined.empty() ? "" : ", ") + dir;
        spdlog::info("check_mod_directories: Dirs missing on disk, setting retval to False");
        spdlog::info("check_mod_directories: {}", joined);
        return false;
    }

    // Reading a file to hash it is not an operating-system error of the check:
    // its std::system_error goes to the caller.
    bool checksum_matches(const std::string& folded, const std::string& rel,
                          const std::string& path) {
        if (!checksums_) return true;
        const auto expected = checksums_->find(folded);
        if (expected == checksums_->end()) return true;
        const std::string computed = sha1(path);
        if (computed == expected->second) return true;
        spdlog::info("check_mod_directories: File {} exists but its hash differs from expected.",
                     rel);
        spdlog::info("check_mod_directories: Expected: {}, computed: {}", to_hex(expected->second),
                     to_hex(computed));
        return false;
    }

    static void leave_out(WalkEntry& entry, const std::string& name) {
        auto& live = entry.dirnames;
        live.erase(std::remove(live.begin(), live.end(), name), live.end());
    }

    Action action_;
    std::string base_;
    std::string prefix_;
    std::unordered_map<std::string, std::string> files_;
    std::unordered_set<std::string> dirs_;
    std::unordered_map<std::string, std::string> top_dirs_;
    std::optional<Checksums> checksums_;
};

}  // namespace

bool check_mod_directories(const std::vector<std::string>& files_list,
                           const std::string& base_directory, std::string_view action,
                           const std::optional<Checksums>& checksums) {
    const Action parsed_action = parse_action(action);
    return DirectoryCheck(files_list, base_directory, parsed_action, checksums).run();
}

bool check_files_mtime_correct(const std::string& base_directory,
                               const std::vector<FileSizeAndTime>& files_data) {
    platform::EntryStatusReader reader;
    for (const auto& file : files_data) {
        const std::string path = join_path(base_directory, file.path);
        std::error_code ec;
        const auto status = reader.status(path, ec);
        if (!status) {
            spdlog::error("check_files_mtime_correct: Could not perform stat on {}", path);
            return false;
        }
        if (static_cast<std::int64_t>(status->size) < file.size) {
            spdlog::info("check_files_mtime_correct: Incorrect file size for {}", path);
            return false;
        }
        if (status->mtime > file.mtime + 300 || status->mtime < file.mtime - 1) {
            spdlog::info("check_files_mtime_correct: Incorrect modification time for {}", path);
            return false;
        }
    }
    return true;
}

}  // namespace veltmark
