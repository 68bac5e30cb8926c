#pragma once
// Where Steam is installed and which library folders it knows.
#include <optional>
#include <string>
#include <vector>

#include "game/registry_reader.h"
#include "game/software_not_installed.h"

namespace veltmark {

class SteamNotInstalled : public SoftwareNotInstalled {
  public:
    using SoftwareNotInstalled::SoftwareNotInstalled;
};

inline constexpr const char* STEAM_REGISTRY_KEY = "Software\\Valve\\Steam";
inline constexpr const char* STEAM_REGISTRY_VALUE = "SteamExe";

// Where Steam keeps itself under a Linux home, in the order looked at: the
// link the Steam client makes, the native folder, the Flatpak's folder.
inline constexpr const char* LINUX_STEAM_ROOTS[] = {
    ".steam/steam", ".local/share/Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam"};
// The Flatpak application of Steam.
inline constexpr const char* FLATPAK_STEAM = "com.valvesoftware.Steam";
// The script that starts Steam from its folder on Linux.
inline constexpr const char* LINUX_STEAM_SCRIPT = "steam.sh";

// The first of LINUX_STEAM_ROOTS under home that holds a steamapps folder,
// links resolved; nothing when there is none.
std::optional<std::string> find_linux_steam_root(const std::string& home);

// The full path of the Steam executable: the developer override
// "steam_executable" when set, else the registry; where the system has no
// registry, LINUX_STEAM_SCRIPT in the Steam folder under home (when home is
// given). Whether the file exists is not tested. Fails with SteamNotInstalled.
std::string get_steam_exe_path(const std::optional<std::string>& executable_override,
                               const RegistryBackend& registry, const std::string& home = {});

// The Steam folder followed by the library folders listed in
// steamapps/libraryfolders.vdf, in file order. An unreadable list file leaves
// just the Steam folder. Fails with SteamNotInstalled when Steam is not found.
std::vector<std::string> find_steam_libraries(const std::optional<std::string>& executable_override,
                                              const RegistryBackend& registry,
                                              const std::string& home = {});

// The library folder named by one line of libraryfolders.vdf: a line of
// optional white space, a quoted number, white space and a quoted non-empty
// value. Nothing for any other line. The value's bytes are returned as they are.
std::optional<std::string> library_line_value(const std::string& line);

// The same for the file of a Steam without a registry (Linux), which lists its
// libraries as "path" lines of nested blocks: a line counts when its key is a
// number or "path" and its value is an absolute path, so application sizes and
// other numbers inside the blocks are not taken for folders.
std::optional<std::string> linux_library_line_value(const std::string& line);

}  // namespace veltmark
