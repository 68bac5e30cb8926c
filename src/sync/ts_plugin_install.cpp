/*
 * Installs the TeamSpeak plug-ins a mod carries in two phases. _try_installing_teamspeak_plugins
 * first sorts the mod's packages by validity, platform and presence, and rejects the task at the
 * first invalid one. Only when some package remains does _tsplugin_wait_for_requirements show the
 * notice and poll the pipe until the player confirms and TeamSpeak is closed; the installer then
 * runs on each remaining package in order. Notices reach the user interface as progress updates at
 * fraction 1.0, and failures as rejects on the same connection.
 */
#include "sync/ts_plugin_install.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "game/ts3_plugin.h"
#include "sync/sync_progress.h"
#include "sync/ts3_plugin_presence.h"
#include "utils/file_hashing.h"
#include "utils/markup_escape.h"

namespace veltmark {

namespace {

using json = nlohmann::json;

constexpr const char* INSTALLING_TEXT = "Installing TeamSpeak plugin...";
constexpr const char* RUN_INSTALLER_TITLE = "Run TeamSpeak plugin installer!";
constexpr const char* INSTALL_FAILED_TITLE = "TeamSpeak plugin installation failed!";
constexpr const char* WAITING_FOR_TEAMSPEAK_TEXT =
    "Waiting for TeamSpeak to be closed. Close TeamSpeak to continue the installation!";

// Sent without markup and holds no placeholder.
constexpr const char* NOTICE_TEXT =
    "\n"
    "A mod containing a Teamspeak plugin has been downloaded or updated.\n"
    "\n"
    "The launcher will next prompt you and ask you for permission to install the\n"
    "plugin as Administrator.\n"
    "\n"
    "Close TeamSpeak if it is running to continue with the installation.\n";

// {} is the folder that holds the package.
constexpr const char* RUN_INSTALLER_TEXT =
    "\n"
    "A mod containing a Teamspeak plugin has been downloaded or updated.\n"
    "\n"
    "In order to install the TeamSpeak plugin you need to run the\n"
    "plugin installer as Administrator.\n"
    "\n"
    "If you do not want to do that, you need to:\n"
    "Manually install the plugin: [ref={}][color=3572b0]>> Click here! <<[/color][/ref]\n";

// Its single {} is the package's folder, escaped before formatting because the text itself is
// markup.
constexpr const char* INSTALL_FAILED_TEXT =
    "\n"
    "A mod containing a Teamspeak plugin has been downloaded or updated.\n"
    "\n"
    "[color=ff0000]Automatic installation of a Teamspeak plugin failed.[/color]\n"
    "Remember that you have to run Teamspeak at least once before installing\n"
    "any plugins!\n"
    "\n"
    "To finish the installation of the Teamspeak plugin, you need to:\n"
    "Manually install the plugin: [ref={}][color=3572b0]>> Click here! <<[/color][/ref]\n";

constexpr const char* OTHER_SYSTEM_PLUGIN_TITLE = "TeamSpeak plugin not for this system";
// {} the mod, {} the package's platforms, {} its path.
constexpr const char* OTHER_SYSTEM_PLUGIN_TEXT =
    "\n"
    "The mod {} carries a TeamSpeak plugin made for {} only:\n"
    "{}\n"
    "\n"
    "The TeamSpeak of this system cannot use it, so the launcher does not install it.\n"
    "If you run TeamSpeak under Windows or Wine, install it there\n"
    "(open the file with that TeamSpeak's package installer).\n";

// The three {} are the mod folder, the entry and the defect, all escaped because the message is
// read as markup.
constexpr const char* INVALID_PLUGIN_TEXT =
    "\n"
    "A Teamspeak plugin file is not valid!\n"
    "\n"
    "Mod: {}\n"
    "File name: {}\n"
    "Reason: {}\n"
    "\n"
    "Contact the server administrators!\n";

// markup tells the user interface whether to parse the text's tags; by default it does.
void show_message_box(ConnectionWrapper& connection, const std::string& text,
                      const std::string& title, bool markup = true) {
    connection.progress(
        SyncProgress{.msg = INSTALLING_TEXT, .notice = SyncNotice{title, text, markup}}, 1.0);
}

// Tells the player, once per version of the package, that its plug-in is
// for another system's TeamSpeak.
void tell_other_system_plugin(ConnectionWrapper& connection, const Mod& mod,
                              const std::string& entry, const std::string& package,
                              Ts3PluginNotices* notices) {
    spdlog::info("TS installer: {} is not for this system's TeamSpeak. Not installing it.", entry);
    // Without notices the player is told every time; with them, a package whose
    // to_hex(sha1(package)) key has been seen before stays silent. The key is recorded before the
    // message is shown.
    if (notices && !notices->first_time(to_hex(sha1(package)))) return;
    const std::vector<std::string> platforms = ts3_plugin_platforms(package);
    // Shown without markup, so the mod name and path are passed unescaped.
    show_message_box(connection,
                     fmt::format(fmt::runtime(OTHER_SYSTEM_PLUGIN_TEXT), mod.foldername,
                                 fmt::join(platforms, ", "), package),
                     OTHER_SYSTEM_PLUGIN_TITLE, false);
}

// A non-object message, or one lacking a string "command", gives an empty string, which matches no
// command and is therefore ignored by the wait loop.
std::string command_of(const json& message) {
    if (!message.is_object()) return {};
    const auto it = message.find("command");
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// For example, "mods/@x/tfr.ts3_plugin" gives "mods/@x", the folder the [ref] link points the
// player to.
std::string folder_of(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

}  // namespace

PluginInstallResult _try_installing_teamspeak_plugins(ConnectionWrapper& connection, const Mod& mod,
                                                      const teamspeak::Environment& environment,
                                                      Ts3PluginNotices* notices) {
    std::vector<std::string> to_install;
    for (const std::string& entry : mod.files_list) {
        if (!entry.ends_with(TS3_PLUGIN_SUFFIX)) continue;
        // Without a parent_location the entry is taken as a path on its own.
        const std::string package =
            (std::filesystem::path(mod.parent_location.value_or("")) / entry).string();
        const Ts3PluginValidity validity = ts3_plugin_is_valid(package);
        // The first invalid package ends the task before anything is installed, even when earlier
        // packages were already accepted.
        if (!validity) {
            connection.reject(
                {{"msg",
                  fmt::format(fmt::runtime(INVALID_PLUGIN_TEXT), escape_markup(mod.foldername),
                              escape_markup(entry), escape_markup(validity.defect))}});
            return PluginInstallResult::failure;
        }
        if (!teamspeak::is_ts3_plugin_for_this_system(package, environment)) {
            tell_other_system_plugin(connection, mod, entry, package, notices);
            continue;
        }
        try {
            // An installed package needs nothing; TeamspeakNotInstalled propagates to the caller
            // unless TeamSpeak is optional here.
            if (teamspeak::is_ts3_plugin_installed(package, environment)) continue;
        } catch (const TeamspeakNotInstalled& e) {
            if (!teamspeak::is_optional(environment)) throw;
            spdlog::info("TS installer: No TeamSpeak here, not installing {}: {}", entry, e.what());
            continue;
        }
        to_install.push_back(package);
    }
    // Nothing to install means no notice and no waiting.
    if (to_install.empty()) return PluginInstallResult::nothing_to_do;

    // The wait returns only TSPLUGIN_INSTALL_COMMAND or TERMINATE_COMMAND.
    if (_tsplugin_wait_for_requirements(connection, environment) == TERMINATE_COMMAND) {
        connection.reject({{"details", "The task was asked to terminate by the caller"}});
        return PluginInstallResult::failure;
    }
    connection.progress(
        {{"msg", "Waiting for permission to install the plugin as Administrator..."}}, 1.0);

    for (const std::string& package : to_install) {
        std::optional<std::int64_t> code = teamspeak::install_ts3_plugin(package, environment);
        if (!code) {
            // The player refused the elevation prompt: explain it and ask once more.
            show_message_box(
                connection,
                fmt::format(fmt::runtime(RUN_INSTALLER_TEXT), escape_markup(folder_of(package))),
                RUN_INSTALLER_TITLE);
            // The second attempt is the last; a second refusal cancels the task.
            code = teamspeak::install_ts3_plugin(package, environment);
        }
        if (!code) {
            connection.reject({{"msg", "The user cancelled the TeamSpeak plugin installation."}});
            // Packages installed earlier in this loop stay installed.
            return PluginInstallResult::failure;
        }
        // A non-zero exit code shows the manual-install help, then rejects; the remaining packages
        // are not tried.
        if (*code != 0) {
            show_message_box(
                connection,
                fmt::format(fmt::runtime(INSTALL_FAILED_TEXT), escape_markup(folder_of(package))),
                INSTALL_FAILED_TITLE);
            connection.reject(
                {{"msg",
                  fmt::format("TeamSpeak plugin installation terminated with code: {}", *code)}});
            return PluginInstallResult::failure;
        }
    }
    return PluginInstallResult::success;
}

std::string _tsplugin_wait_for_requirements(ConnectionWrapper& connection,
                                            const teamspeak::Environment& environment) {
    // acknowledge asks the user interface to answer the notice, which it does with
    // TSPLUGIN_INSTALL_COMMAND.
    connection.progress(SyncProgress{.msg = INSTALLING_TEXT,
                                     .notice = SyncNotice{RUN_INSTALLER_TITLE, NOTICE_TEXT, false},
                                     .acknowledge = true},
                        1.0);
    spdlog::info("TS installer: Waiting for the user to acknowledge TS plugin installation.");

    // Once the player has confirmed, this stays true; TeamSpeak is checked only on rounds that
    // bring no message.
    bool acknowledged = false;
    while (true) {
        connection.ping();
        // The parent is checked every round before the pipe is read, so a vanished launcher ends
        // the wait even while TeamSpeak stays open.
        if (connection.parent_gone()) {
            spdlog::error("TS installer: The launcher is gone. Stopping.");
            return TERMINATE_COMMAND;
        }
        const std::optional<json> message = connection.receive_message();
        if (!message) {
            if (acknowledged) {
                if (!teamspeak::is_teamspeak_running(environment)) return TSPLUGIN_INSTALL_COMMAND;
                spdlog::info("TS installer: {}", WAITING_FOR_TEAMSPEAK_TEXT);
                // Repeated every 500 ms round for as long as TeamSpeak keeps running.
                connection.progress({{"msg", WAITING_FOR_TEAMSPEAK_TEXT}}, 1.0);
            }
            std::this_thread::sleep_for(TSPLUGIN_WAIT_INTERVAL);
            continue;
        }
        const std::string command = command_of(*message);
        if (command == TSPLUGIN_INSTALL_COMMAND) {
            spdlog::info("TS installer: Received continue command. Installing TS plugin...");
            // A repeated confirmation changes nothing; the loop still waits for TeamSpeak to
            // close.
            acknowledged = true;
        } else if (command == TERMINATE_COMMAND) {
            spdlog::info("TS installer: Caller wants termination");
            return TERMINATE_COMMAND;
        }
    }
}

}  // namespace veltmark
