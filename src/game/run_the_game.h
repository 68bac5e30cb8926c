#pragma once
// Playing: TeamSpeak, the head trackers and the game with its command line.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/game_context.h"

namespace veltmark {

inline constexpr const char* ARMA_NOT_INSTALLED_TEXT = "Arma 3 does not seem to be installed.";
inline constexpr const char* ARMA_NOT_INSTALLED_TITLE = "Arma not installed!";
inline constexpr const char* STEAM_NOT_INSTALLED_TEXT = "Steam does not seem to be installed.";
inline constexpr const char* STEAM_NOT_INSTALLED_TITLE = "Steam not installed!";
inline constexpr const char* LAUNCH_ERROR_TITLE = "Error while launching Arma 3!";
// "{}" takes the error's text.
inline constexpr const char* LAUNCH_ERROR_TEXT = "Error while launching Arma 3:\n{}.";

// The port as the command line shows it: a number or a text; nothing for null.
std::optional<std::string> port_text(const nlohmann::json& port);

// Starts the game with the mods (folder names under launcher_moddir, in
// order) joined to the server, after TeamSpeak (teamspeak: null, one address
// or a list) and the head trackers the settings ask for. A failed start of
// the game is shown in a queued message box; whatever happens, the tracker
// then counts the game as newly launched.
void run_the_game(const GameContext& context, const std::vector<std::string>& mod_foldernames,
                  const std::optional<std::string>& ip, const nlohmann::json& port,
                  const std::optional<std::string>& password, const nlohmann::json& teamspeak,
                  bool battleye = true);

}  // namespace veltmark
