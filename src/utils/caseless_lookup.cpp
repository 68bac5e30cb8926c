/*
 * Resolves a name against a folder's entries regardless of case: the exact spelling wins,
 * otherwise a scan picks the smallest caseless match by byte order, so the choice is the same on
 * every run.
 */
#include "utils/caseless_lookup.h"

#include <filesystem>
#include <system_error>

#include "utils/unicode_helpers.h"

namespace veltmark {

namespace fs = std::filesystem;

std::optional<std::string> find_entry_caseless(const std::string& folder, const std::string& name) {
    std::error_code ec;
    const fs::path exact = fs::path(folder) / name;
    // symlink_status, so a dangling link still counts as present under its exact name.
    if (fs::exists(fs::symlink_status(exact, ec))) return exact.string();

    const std::string wanted = casefold(name);
    std::optional<std::string> best;
    fs::directory_iterator it(folder, ec);
    // An error opening or reading the folder ends the scan with ec set, keeping any match already
    // found.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (casefold(entry) != wanted) continue;
        if (!best || entry < *best) best = entry;
    }
    if (!best) return std::nullopt;
    return (fs::path(folder) / *best).string();
}

std::string entry_path_caseless(const std::string& folder, const std::string& name) {
    if (auto found = find_entry_caseless(folder, name)) return *found;
    return (fs::path(folder) / name).string();
}

}  // namespace veltmark
