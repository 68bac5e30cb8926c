#pragma once
// The start-up test that TeamSpeak 3, Steam and a release build of Arma 3 are
// present, its boxes, and the troubleshooting box that shows where the
// launcher looks for each program.
#include <string>

#include "game/game_context.h"

namespace veltmark {

inline constexpr const char* TEAMSPEAK_REQUIRED_TITLE = "Teamspeak required!";
inline constexpr const char* TEAMSPEAK_NOT_FOUND_TITLE = "Teamspeak not found";
inline constexpr const char* STEAM_REQUIRED_TITLE = "Steam required!";
inline constexpr const char* ARMA_REQUIRED_TITLE = "Arma 3 required!";
inline constexpr const char* DEVELOPMENT_BUILD_TITLE = "Arma 3 Development Build detected!";
inline constexpr const char* TROUBLESHOOTING_TITLE = "Launcher registry troubleshooting.";

inline constexpr const char* TEAMSPEAK_DOWNLOAD_URL = "https://www.teamspeak.com/en/downloads/";
inline constexpr const char* STEAM_DOWNLOAD_URL = "https://store.steampowered.com/about/";
inline constexpr const char* ARMA_LAUNCHER_LINK = "steam://run/107410";
// What the troubleshooting box shows for a location it cannot get.
inline constexpr const char* CANNOT_GET_DATA = "[color=FF0000]*** Cannot get data! ***[/color]";

// The boxes' markup texts. detail is TeamspeakNotInstalled's message.
std::string teamspeak_required_text(const std::string& detail);
// Where TeamSpeak is optional (Linux): the player plays without it.
std::string teamspeak_optional_text(const std::string& detail);
std::string steam_required_text(const std::string& launcher_name);
std::string arma_required_text();
std::string development_build_text();
// A devmode.conf key that points at nothing; kind is "file" or "folder".
std::string override_missing_text(const std::string& key, const std::string& path,
                                  const std::string& kind, const std::string& devmode_file);

// What a Linux player (the game run through Proton) reads below a box:
// where the launcher looked and which devmode.conf keys point it elsewhere.
// devmode_file is the devmode.conf beside the launcher.
std::string linux_teamspeak_hint(const std::string& devmode_file);
std::string linux_steam_hint(const std::string& devmode_file);
std::string linux_arma_hint(const std::string& devmode_file);
std::string linux_troubleshooting_hint(const std::string& devmode_file);

struct TroubleshootingValues {
    std::string ts_executable;
    std::string ts_addon_installer;
    std::string ts_install_location;
    std::string ts_config_location;
    std::string arma_location;
    std::string steam_location;
};
std::string troubleshooting_text(const TroubleshootingValues& values);

// False at the first missing program or for a development build of the game;
// with verbose the matching box is shown and stays, with the Linux hint when
// the game runs through Proton. A version that cannot be read passes. Where
// the game runs through Proton a missing TeamSpeak does not fail: the silent
// pass shows a box the player can close.
bool check_requirements(const GameContext& context, bool verbose = true);

enum class BoxClosing { refused, allowed };

// Logs and shows the locations of TeamSpeak, Arma 3 and Steam in a box that
// stays, or, with closing allowed, one with its "Ok" button.
void check_requirements_troubleshooting(const GameContext& context,
                                        BoxClosing closing = BoxClosing::refused);

}  // namespace veltmark
