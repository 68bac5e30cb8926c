/*
 * Matches paths against whitelisted names and suffixes by plain string comparison, using the
 * platform's preferred separator to delimit components. A name must be preceded by a separator,
 * and when it is not last, followed by one too. So "a/.sync" and "a/.sync/b" match, while a bare
 * ".sync", a leading ".sync/b" and "a/x.sync" do not.
 */
#include "sync/whitelist.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>

namespace veltmark {

namespace {

// '/' on POSIX and '\\' on Windows; a path written with the other separator does not match.
constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

bool ends_with_whitelisted_name(std::string_view path) {
    return std::any_of(WHITELIST_NAME.begin(), WHITELIST_NAME.end(), [&](std::string_view name) {
        // For "mods/.sync", the index 10 - 5 - 1 = 4 holds '/', so it matches; for "mods/x.sync"
        // the same index, 5, holds 'x'.
        return path.size() > name.size() && path.ends_with(name) &&
               path[path.size() - name.size() - 1] == kSeparator;
    });
}

bool passes_through_whitelisted_name(std::string_view path) {
    return std::any_of(WHITELIST_NAME.begin(), WHITELIST_NAME.end(), [&](std::string_view name) {
        for (auto at = path.find(name); at != std::string_view::npos;
             at = path.find(name, at + 1)) {
            const auto end = at + name.size();
            if (at > 0 && path[at - 1] == kSeparator && end < path.size() &&
                path[end] == kSeparator)
                return true;
        }
        return false;
    });
}

// Serves both overloads of filter_out_whitelisted; duplicates collapse in the returned set.
template <class Paths>
std::unordered_set<std::string> keep_not_whitelisted(const Paths& paths) {
    std::unordered_set<std::string> kept;
    for (const auto& path : paths) {
        if (!has_whitelisted_name(path)) kept.insert(path);
    }
    return kept;
}

}  // namespace

bool has_whitelisted_name(std::string_view path) {
    return ends_with_whitelisted_name(path) || passes_through_whitelisted_name(path);
}

bool is_whitelist_name(std::string_view name) {
    return std::find(WHITELIST_NAME.begin(), WHITELIST_NAME.end(), name) != WHITELIST_NAME.end();
}

bool is_whitelisted(std::string_view path) {
    const bool whitelisted =
        ends_with_whitelisted_name(path) ||
        std::any_of(WHITELIST_EXTENSION.begin(), WHITELIST_EXTENSION.end(),
                    [&](std::string_view suffix) { return path.ends_with(suffix); });
    if (whitelisted) spdlog::debug("is_whitelisted: Returning true for {}", path);
    return whitelisted;
}

std::unordered_set<std::string> filter_out_whitelisted(
    const std::unordered_set<std::string>& paths) {
    return keep_not_whitelisted(paths);
}

std::unordered_set<std::string> filter_out_whitelisted(const std::vector<std::string>& paths) {
    return keep_not_whitelisted(paths);
}

}  // namespace veltmark
