#pragma once
// Names that belong to other tools and are never part of a mod's torrent nor
// superfluous in a mod folder.
#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace veltmark {

// Files or directories with these exact names (case included).
inline constexpr std::array<std::string_view, 3> WHITELIST_NAME = {"tfr.ts3_plugin", ".synqinfo",
                                                                   ".sync"};
// File suffixes left out of a new torrent.
inline constexpr std::array<std::string_view, 1> WHITELIST_EXTENSION = {".zsync"};

bool is_whitelist_name(std::string_view name);

// True when the path's last component is a whitelisted name or the path ends
// with a whitelisted suffix.
bool is_whitelisted(std::string_view path);

// Whether the path ends in a whitelisted name or passes through a directory
// bearing one. Suffixes are not looked at.
bool has_whitelisted_name(std::string_view path);

// The paths that neither end in a whitelisted name nor pass through a
// directory bearing one. Suffixes are not looked at.
std::unordered_set<std::string> filter_out_whitelisted(
    const std::unordered_set<std::string>& paths);
std::unordered_set<std::string> filter_out_whitelisted(const std::vector<std::string>& paths);

}  // namespace veltmark
