#pragma once
// The TeamSpeak operations that the game's start, the requirements test and
// the troubleshooting box use, handed in as functions.
#include <functional>
#include <string>
#include <vector>

#include "game/teamspeak.h"

namespace veltmark {

struct TeamspeakHooks {
    // Fails with TeamspeakNotInstalled, whose message, when there is one, is
    // for the player.
    std::function<void()> check_installed;
    // Joins the client to the first address unless it is connected to one of
    // them; the list is never empty. Failures the player must see but that
    // do not stop the start go to report.
    std::function<void(const std::vector<std::string>& addresses, const ErrorReport& report)>
        run_and_connect;
    // The locations the troubleshooting box shows; each may fail in any way.
    std::function<std::string()> get_executable_path;
    std::function<std::string()> get_addon_installer_path;
    std::function<std::string()> get_install_location;
    std::function<std::string()> get_config_location;
};

// The TeamSpeak module's own operations with that environment.
TeamspeakHooks teamspeak_hooks(teamspeak::Environment environment);

}  // namespace veltmark
