#pragma once
// Installing the TeamSpeak 3 plug-ins that a freshly synchronised mod carries:
// the player confirms, closes TeamSpeak, then TeamSpeak's package installer
// runs elevated on each package not yet installed. Runs inside the sync task
// and talks to the user interface through the task's pipe.
#include <chrono>
#include <string>

#include "game/teamspeak.h"
#include "sync/mod.h"
#include "sync/ts3_plugin_notices.h"
#include "tasks/connection_wrapper.h"
#include "tasks/message_names.h"

namespace veltmark {

enum class PluginInstallResult { nothing_to_do, success, failure };

// The command that lets the installation go on once the player has read the notice.
inline constexpr const char* TSPLUGIN_INSTALL_COMMAND = "tsplugin_install_as_admin";
inline constexpr const char* TERMINATE_COMMAND = message::TERMINATE;
// Pause between two looks at the pipe and at TeamSpeak while waiting.
inline constexpr std::chrono::milliseconds TSPLUGIN_WAIT_INTERVAL{500};

// Installs the ".ts3_plugin" packages of the mod's files_list that are not
// installed yet. A failure has sent its reject. A package for another
// system's TeamSpeak only is not installed: the player is told, once per
// version of it when notices remember them. Where TeamSpeak is optional and
// missing nothing is installed.
PluginInstallResult _try_installing_teamspeak_plugins(ConnectionWrapper& connection, const Mod& mod,
                                                      const teamspeak::Environment& environment,
                                                      Ts3PluginNotices* notices = nullptr);

// Asks the player to confirm and waits until they have and TeamSpeak is
// closed: TSPLUGIN_INSTALL_COMMAND, or TERMINATE_COMMAND when the user
// interface asked the task to end. Other commands are discarded.
std::string _tsplugin_wait_for_requirements(ConnectionWrapper& connection,
                                            const teamspeak::Environment& environment);

}  // namespace veltmark
