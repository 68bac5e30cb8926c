#pragma once
// Where Steam is installed and which library folders it knows.
#include <optional>
#include <string>
#include <vector>

#include "game/registry.h"
#include "game/software_not_installed.h"

namespace veltmark {

class SteamNotInstalled : public SoftwareNotInstalled {
  public:
    using SoftwareNotInstalled::SoftwareNotInstalled;
};

inline constexpr const char* STEAM_REGISTRY_KEY = "Software\\Valve\\Steam";
inline constexpr const char* STEAM_REGISTRY_VALUE = "SteamExe";

// The full path of the Steam executable: the developer override
// "steam_executable" when set, else the registry. Whether the file exists is
// not tested. Fails with SteamNotInstalled.
std::string get_steam_exe_path();
std::string get_steam_exe_path(const std::optional<std::string>& executable_override,
                               const RegistryBackend& registry);

// The Steam folder followed by the library folders listed in
// steamapps/libraryfolders.vdf, in file order. An unreadable list file leaves
// just the Steam folder. Fails with SteamNotInstalled when Steam is not found.
std::vector<std::string> find_steam_libraries();
std::vector<std::string> find_steam_libraries(const std::optional<std::string>& executable_override,
                                              const RegistryBackend& registry);

// The library folder named by one line of libraryfolders.vdf: a line of
// optional white space, a quoted number, white space and a quoted non-empty
// value. Nothing for any other line. The value's bytes are returned as they are.
std::optional<std::string> library_line_value(const std::string& line);

}  // namespace veltmark
