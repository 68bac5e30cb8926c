#include "sync/mod_paths.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>

#include "utils/paths.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// The absolute path with its links resolved as far as they exist, case-folded.
std::string folded_real_path(const std::string& path) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(fs::absolute(path), ec);
    if (ec) real = fs::absolute(path).lexically_normal();
    if (!real.has_filename() && real != real.root_path()) real = real.parent_path();
    return casefold(real.string());
}

// Where the mod's link leads, one step; a relative target counts from the link's directory.
std::string link_target(const Mod& mod) {
    const fs::path full = mod.get_full_path();
    return (full.parent_path() / mod.get_real_full_path()).string();
}

// Whether path is directory itself or lies below it.
bool is_same_or_below(const std::string& path, const std::string& directory) {
    if (path == directory) return true;
    std::string prefix = directory;
    if (prefix.empty() || prefix.back() != kSeparator) prefix += kSeparator;
    return path.starts_with(prefix);
}

std::string last_component(const std::string& path) {
    fs::path p(path);
    while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p.filename().string();
}

bool reject(const std::string& path, const char* reason) {
    spdlog::info("path_can_be_a_mod: Rejecting {}. {}", path, reason);
    return false;
}

}  // namespace

std::optional<std::string> path_already_used_for_mod(const std::string& path,
                                                     const std::vector<Mod>& mods) {
    // Links resolved on both sides: the mods directory itself may be reached through one.
    const std::string candidate = folded_real_path(path);
    for (const Mod& mod : mods) {
        if (is_same_or_below(candidate, folded_real_path(mod.get_full_path())) ||
            is_same_or_below(candidate, folded_real_path(link_target(mod))))
            return mod.foldername;
    }
    return std::nullopt;
}

bool path_can_be_a_mod(const std::string& path, const std::string& mods_directory,
                       const std::string& home) {
    const std::string candidate = folded_real_path(path);
    if (is_same_or_below(folded_real_path(mods_directory), candidate))
        return reject(path, "Loop to parent.");
    const std::string name = last_component(candidate);
    if (std::find(FORBIDDEN_MOD_FOLDER_NAMES.begin(), FORBIDDEN_MOD_FOLDER_NAMES.end(), name) !=
        FORBIDDEN_MOD_FOLDER_NAMES.end())
        return reject(path, "Blacklisted directory.");
    if (candidate.size() == 3 && candidate.ends_with(":\\")) return reject(path, "Root directory.");
    // An unknown home (empty) is no folder: the current one would stand in for it.
    if (!home.empty() && candidate == folded_real_path(home))
        return reject(path, "Home directory.");
    return true;
}

}  // namespace veltmark
