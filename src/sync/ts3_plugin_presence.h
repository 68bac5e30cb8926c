#pragma once
// Whether the TeamSpeak 3 plug-ins that mods carry as ".ts3_plugin" packages
// are installed: a package counts as installed when one of TeamSpeak's
// plug-in locations holds every file of it with the same content.
#include <string>
#include <vector>

#include "game/teamspeak.h"

namespace veltmark::teamspeak {

// Tests the install location, then the configuration location. Files of
// other plug-ins there are of no concern. Fails with TeamspeakNotInstalled
// when the locations cannot be told, ZipError for a package that cannot be
// read.
bool is_ts3_plugin_installed(const std::string& package, const Environment& environment);

// False when the package names platforms and none of them is the client's
// (a Windows-only plug-in on Linux): it is then not needed here. Throws
// ZipError for a package that cannot be read.
bool is_ts3_plugin_for_this_system(const std::string& package, const Environment& environment);

// False when one of the ".ts3_plugin" packages of the torrent's file list,
// found under base_directory, is not installed. A list without packages
// gives true without looking for TeamSpeak; so do packages for other systems
// only, and, where TeamSpeak is optional, a system without TeamSpeak.
bool are_ts_plugins_installed(const std::string& base_directory,
                              const std::vector<std::string>& files_list,
                              const Environment& environment);

}  // namespace veltmark::teamspeak
