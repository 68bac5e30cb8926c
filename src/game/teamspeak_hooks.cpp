/*
 * Builds the hook table from the teamspeak module's functions. Each lambda captures the
 * environment by value, so the hooks carry no reference to the caller's argument.
 */
#include "game/teamspeak_hooks.h"

namespace veltmark {

TeamspeakHooks teamspeak_hooks(teamspeak::Environment environment) {
    // Designated initializers must follow TeamspeakHooks' member order, so a new hook goes here in
    // its declaration position.
    return {
        .check_installed = [environment] { teamspeak::check_installed(environment); },
        .run_and_connect =
            [environment](const std::vector<std::string>& addresses, const ErrorReport& report) {
                // The client is left to run; nobody waits for it.
                teamspeak::run_and_connect(addresses, environment, report);
            },
        .get_executable_path =
            [environment] { return teamspeak::get_executable_path(environment); },
        .get_addon_installer_path =
            [environment] { return teamspeak::get_addon_installer_path(environment); },
        .get_install_location =
            [environment] { return teamspeak::get_install_location(environment); },
        .get_config_location =
            [environment] { return teamspeak::get_config_location(environment); },
    };
}

}  // namespace veltmark
