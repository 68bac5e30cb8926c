#pragma once
// Which directories may hold a mod, and which mod already holds a directory.
// Paths are compared by their real paths, letter case ignored.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/mod.h"

namespace veltmark {

// Last path components that never name a mod folder (compared case-insensitively).
inline constexpr std::array<std::string_view, 8> FORBIDDEN_MOD_FOLDER_NAMES = {
    "steam", "steamapps", "workshop", "content", "107410", "common", "arma 3", "desktop"};

// The foldername of the first mod whose full path or real full path is the
// path or lies above it; nothing when no mod owns it.
std::optional<std::string> path_already_used_for_mod(const std::string& path,
                                                     const std::vector<Mod>& mods);

// False (with the reason logged) for the mods directory and its ancestors, a
// forbidden folder name, a drive root and the user's home directory (home,
// as get_user_home_directory gives it).
bool path_can_be_a_mod(const std::string& path, const std::string& mods_directory,
                       const std::string& home);

}  // namespace veltmark
