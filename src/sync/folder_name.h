#pragma once
// The rules for a mod's folder name: one directory entry below the mods (or
// the launcher record's) directory, the file name of its metadata file and a
// part of its torrent's address, on Windows as here.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veltmark {

// The metadata file's name (the folder name and ".launcher_meta") must fit in
// one path component of 255 bytes.
inline constexpr std::size_t MAX_FOLDER_NAME_BYTES = 241;

// Why the name cannot be a mod folder's name (a sentence for the player,
// without a final full stop), or nothing for a usable name.
std::optional<std::string> folder_name_problem(std::string_view name);

// True for a name that is exactly one usable directory entry.
bool is_plain_folder_name(std::string_view name);

}  // namespace veltmark
