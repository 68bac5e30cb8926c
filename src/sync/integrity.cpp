#include "sync/integrity.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "platform/file_status.h"
#include "platform/junction.h"
#include "sync/safe_removal.h"
#include "sync/whitelist.h"
#include "utils/file_hashing.h"
#include "utils/unicode_helpers.h"
#include "utils/walker.h"

namespace veltmark {

namespace {

namespace fs = std::filesystem;

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);
// Both separators: a list made on another system may carry either.
constexpr std::string_view kSeparators = "/\\";

enum class Action { warn, remove, ignore };

Action parse_action(std::string_view action) {
    if (action == "warn") return Action::warn;
    if (action == "remove") return Action::remove;
    if (action == "ignore") return Action::ignore;
    throw std::invalid_argument("Unknown action: " + std::string(action));
}

// Whether the file system that holds the path takes names that differ only
// in letter case for one. Asked of the path, or of its nearest ancestor whose
// name has a letter, by looking that name up spelled otherwise; a file system
// that cannot be asked counts as telling cases apart.
bool file_system_ignores_case(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) return false;
    for (; p.has_relative_path(); p = p.parent_path()) {
        std::string name = p.filename().string();
        bool letters = false;
        for (char& c : name) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
                letters = true;
            } else if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
                letters = true;
            }
        }
        if (!letters || !fs::exists(fs::symlink_status(p, ec))) continue;
        return fs::equivalent(p, p.parent_path() / name, ec) && !ec;
    }
    return false;
}

// Whether the entry is a link (a junction, a directory link) itself.
bool is_link(const std::string& path) {
    try {
        return platform::islink(path);
    } catch (const std::system_error&) {
        return false;
    }
}

std::string_view last_component(std::string_view path) {
    const auto pos = path.find_last_of(kSeparators);
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

// One run of the directory check. The sets are views into the list's own
// strings, keyed by the list's spelling, or by the case-folded spelling where
// names are matched so; then they remember the list's spelling beside it.
class DirectoryCheck {
  public:
    DirectoryCheck(const std::vector<std::string>& files_list, const std::string& base_directory,
                   Action action, const std::optional<Checksums>& checksums, LetterCase letter_case)
        : action_(action) {
        const ParsedFilesListView parsed = parse_files_list_view(files_list);
        base_ = absolute_normalised(base_directory);
        prefix_ = join_path(base_, "");
        // Asked where a root directory's content lies: a mod folder may be a
        // link to another disk.
        std::string probe = base_;
        if (!parsed.top_dirs.empty()) {
            std::error_code ec;
            const fs::path top =
                fs::canonical(join_path(base_, std::string(*parsed.top_dirs.begin())), ec);
            if (!ec) probe = top.string();
        }
        fold_ = letter_case == LetterCase::ignored || file_system_ignores_case(probe);

        add(files_, parsed.files, true);
        add(dirs_, parsed.dirs, true);
        add(top_dirs_, parsed.top_dirs, false);
        if (checksums) {
            checksums_.emplace();
            for (const auto& [path, digest] : *checksums)
                checksums_->emplace(fold_ ? casefold(path) : path, digest);
        }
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
    // Key -> the list's spelling.
    using Listed = std::unordered_map<std::string_view, std::string_view>;

    void add(Listed& listed, const std::unordered_set<std::string_view>& paths,
             bool drop_whitelisted) {
        listed.reserve(paths.size());
        for (const std::string_view path : paths) {
            if (drop_whitelisted && has_whitelisted_name(path)) continue;
            listed.emplace(fold_ ? std::string_view(folded_.emplace_back(casefold(path))) : path,
                           path);
        }
    }

    // The entry of the set whose key is the relative path's.
    Listed::iterator find(Listed& listed, std::string_view rel) const {
        return fold_ ? listed.find(casefold(rel)) : listed.find(rel);
    }
    std::size_t erase(Listed& listed, std::string_view rel) const {
        return fold_ ? listed.erase(casefold(rel)) : listed.erase(rel);
    }

    // Whether the entry named name, whose key is listed under the spelling
    // listed, is that entry: it is when spelled so, or when names are folded
    // and none of the directory's names is the listed spelling.
    static bool is_listed_entry(const std::string& name, std::string_view listed,
                                const std::vector<std::string>& names_here) {
        const std::string_view listed_name = last_component(listed);
        if (name == listed_name) return true;
        return std::find(names_here.begin(), names_here.end(), listed_name) == names_here.end();
    }

    bool check_top_directories() {
        for (const auto& [top_key, listed_top] : top_dirs_) {
            dirs_.erase(top_key);
            const std::string top(listed_top);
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
                if (!check_file(top_path, entry, rel_dir, name)) return false;
            }
            const std::vector<std::string> names = entry.dirnames;
            for (const auto& name : names) {
                if (!check_subdirectory(top_path, entry, rel_dir, name)) return false;
            }
        }
        return true;
    }

    bool check_file(const std::string& top_path, const WalkEntry& entry, const std::string& rel_dir,
                    const std::string& name) {
        // One buffer for every file's relative path: the walk meets many.
        rel_.assign(rel_dir);
        rel_ += kSeparator;
        rel_ += name;
        const std::string& rel = rel_;
        if (is_whitelist_name(name)) {
            spdlog::debug("check_mod_directories: File {} in WHITELIST_NAME, skipping...", rel);
            erase(files_, rel);
            return true;
        }
        if (const auto it = find(files_, rel);
            it != files_.end() && is_listed_entry(name, it->second, entry.filenames)) {
            files_.erase(it);
            return checksum_matches(rel, entry.dirpath, name);
        }

        const std::string path = join_path(entry.dirpath, name);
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
            erase(dirs_, rel);
            return true;
        }
        const std::string path = join_path(entry.dirpath, name);
        if (const auto it = find(dirs_, rel);
            it != dirs_.end() && is_listed_entry(name, it->second, entry.dirnames)) {
            // A link is the listed directory itself; what lies beyond it is not looked at.
            if (is_link(path)) {
                leave_out(entry, name);
                links_.push_back(join_path(std::string(it->second), ""));
            }
            dirs_.erase(it);
            return true;
        }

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
                if (is_link(path)) leave_out(entry, name);
                return true;
        }
        return true;
    }

    // Listed files that the walk did not meet: files directly in the base
    // directory, under a passed-over root directory or a link, or missing.
    bool check_files_not_met() {
        for (const auto& [file_key, listed] : files_) {
            const std::string rel(listed);
            const std::string path = join_path(base_, rel);
            std::error_code ec;
            if (!fs::is_regular_file(path, ec)) {
                spdlog::info(
                    "check_mod_directories: File paths missing on disk, setting retval to False");
                spdlog::info("check_mod_directories: {}", path);
                return false;
            }
            if (!checksum_matches(rel, base_, rel)) return false;
        }
        return true;
    }

    bool check_dirs_not_met() {
        // Directories below a listed link were not walked: they are there
        // when the link leads to them.
        std::erase_if(dirs_, [&](const auto& dir) {
            std::error_code ec;
            return std::any_of(
                       links_.begin(), links_.end(),
                       [&](const std::string& link) { return dir.second.starts_with(link); }) &&
                   fs::is_directory(join_path(base_, std::string(dir.second)), ec);
        });
        if (dirs_.empty()) return true;
        std::vector<std::string> missing;
        for (const auto& [dir_key, dir] : dirs_) missing.emplace_back(dir_key);
        std::sort(missing.begin(), missing.end());
        std::string joined;
        for (const auto& dir : missing) joined += (joined.empty() ? "" : ", ") + dir;
        spdlog::info("check_mod_directories: Dirs missing on disk, setting retval to False");
        spdlog::info("check_mod_directories: {}", joined);
        return false;
    }

    // The file rel, found at name in directory, against its checksum, if it
    // has one. Reading a file to hash it is not an operating-system error of
    // the check: its std::system_error goes to the caller.
    bool checksum_matches(const std::string& rel, const std::string& directory,
                          const std::string& name) {
        if (!checksums_) return true;
        const auto expected = checksums_->find(fold_ ? casefold(rel) : rel);
        if (expected == checksums_->end()) return true;
        const std::string computed = sha1(join_path(directory, name));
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
    bool fold_ = false;
    std::string base_;
    std::string prefix_;
    // Case-folded keys; a deque keeps them where the views see them.
    std::deque<std::string> folded_;
    Listed files_;
    Listed dirs_;
    Listed top_dirs_;
    std::optional<Checksums> checksums_;
    // Listed directories that are links, relative, each with a final separator.
    std::vector<std::string> links_;
    std::string rel_;
};

}  // namespace

bool check_mod_directories(const std::vector<std::string>& files_list,
                           const std::string& base_directory, std::string_view action,
                           const std::optional<Checksums>& checksums, LetterCase letter_case) {
    const Action parsed_action = parse_action(action);
    return DirectoryCheck(files_list, base_directory, parsed_action, checksums, letter_case).run();
}

bool check_files_mtime_correct(const std::string& base_directory,
                               const std::vector<FileSizeAndTime>& files_data) {
    platform::EntryStatusReader reader;
    std::string path;  // one buffer for every file
    for (const auto& file : files_data) {
        path.assign(base_directory);
        if (!path.empty() && path.back() != kSeparator && path.back() != '/') path += kSeparator;
        path += file.path;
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
