#pragma once
// The TeamSpeak 3 client: where it and its package installer are, where it
// keeps its configuration, whether it runs, joining a server, installing
// ".ts3_plugin" packages and the ClientQuery api key.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/devmode.h"
#include "game/client_query.h"
#include "game/registry_reader.h"
#include "game/software_not_installed.h"
#include "utils/browser.h"
#include "utils/paths.h"
#include "utils/process_launcher.h"

namespace veltmark {

// A part of TeamSpeak is missing; the message is for the player.
class TeamspeakNotInstalled : public SoftwareNotInstalled {
  public:
    using SoftwareNotInstalled::SoftwareNotInstalled;
};

namespace teamspeak {

inline constexpr const char* REGISTRY_KEY = "SOFTWARE\\TeamSpeak 3 Client";
inline constexpr const char* CONFIG_LOCATION_VALUE = "ConfigLocation";
// Tested in this order.
inline constexpr std::array<const char*, 2> EXECUTABLE_NAMES = {"ts3client_win32.exe",
                                                                "ts3client_win64.exe"};
inline constexpr const char* ADDON_INSTALLER_NAME = "package_inst.exe";
// The Linux client: its start script and program, then its package installer.
inline constexpr std::array<const char*, 2> LINUX_EXECUTABLE_NAMES = {"ts3client_runscript.sh",
                                                                      "ts3client_linux_amd64"};
inline constexpr const char* LINUX_ADDON_INSTALLER_NAME = "package_inst";
// Where the Linux client is unpacked or installed: below the home, then system-wide.
inline constexpr std::array<const char*, 2> LINUX_HOME_FOLDERS = {
    ".local/share/TeamSpeak3-Client-linux_amd64", "TeamSpeak3-Client-linux_amd64"};
// The unpacked client's usual folders, then those of distributions' packages.
inline constexpr std::array<const char*, 6> LINUX_SYSTEM_FOLDERS = {
    "/opt/TeamSpeak3-Client-linux_amd64",
    "/opt/teamspeak3-client",
    "/opt/teamspeak3",
    "/usr/share/teamspeak3",
    "/usr/lib/teamspeak3",
    "/usr/lib/teamspeak"};
// The client as a Flatpak: its application names, where Flatpak puts the
// programs it exports (below the home, then system-wide), and the Flatpak's
// data folder below the home, which holds the client's configuration.
inline constexpr std::array<const char*, 2> FLATPAK_IDS = {"com.teamspeak.TeamSpeak3",
                                                           "com.teamspeak.TeamSpeak"};
inline constexpr const char* FLATPAK_HOME_EXPORTS = ".local/share/flatpak/exports/bin";
inline constexpr const char* FLATPAK_SYSTEM_EXPORTS = "/var/lib/flatpak/exports/bin";
inline constexpr const char* FLATPAK_DATA_FOLDER = ".var/app";
// The Linux client's configuration folder, below the home.
inline constexpr const char* LINUX_CONFIG_FOLDER = ".ts3client";
inline constexpr const char* CLIENTQUERY_INI = "clientquery.ini";

// Where the answers come from: the developer overrides, the registry, the
// environment, the client's ClientQuery port and the way programs start.
struct Environment {
    std::optional<std::string> executable_override;
    std::optional<std::string> addon_installer_override;
    std::optional<std::string> install_location_override;
    // The configuration flag "0" or "1", not a folder.
    std::optional<std::string> config_location_override;
    const RegistryBackend* registry = &system_registry();
    // Where the Linux client is looked for when there is no registry; empty: nowhere.
    std::string home;
    // The roaming application data folder (APPDATA); nothing when unset.
    std::optional<std::string> app_data;
    std::string clientquery_host = ClientQuery::DEFAULT_HOST;
    std::uint16_t clientquery_port = ClientQuery::DEFAULT_PORT;
    ClientQueryTimeouts clientquery_timeouts;
    ProgramStarter starter = system_starter();
    // Where the system has no registry, the desktop's handler of links (found
    // on PATH) opens the "ts3server://" link, unless executable_override
    // names the client to start with it.
    std::string link_opener = HYPERLINK_OPENER;
};

// The overrides of devmode.conf, the process's home and roaming folder, and
// the system's own services.
Environment system_environment(const Devmode& overrides,
                               const platform::ProcessEnvironment& process);

// The platforms, in "package.ini"'s names, whose plug-ins the client found
// here loads: Linux's where the system has no registry, else Windows'.
std::vector<std::string> client_platforms(const Environment& environment);

// Where the system has no registry (Linux) TeamSpeak is a companion the game
// runs without: a player without it plays without the TeamSpeak steps.
bool is_optional(const Environment& environment);

// The TeamSpeak client's Flatpak data folder when the client found is the
// Flatpak (and no unpacked or packaged client is).
std::optional<std::string> flatpak_data_folder(const Environment& environment);

// Each of these fails with TeamspeakNotInstalled and a text for the player.
std::string get_install_location(const Environment& environment);
// "config" in the install location when the configuration flag is "1",
// "TS3Client" in the roaming application data folder (APPDATA) when it is
// "0". The folder may not exist before the client's first start.
std::string get_config_location(const Environment& environment);
std::string get_executable_path(const Environment& environment);
std::string get_addon_installer_path(const Environment& environment);
// The install location, then the configuration location.
std::vector<std::string> get_plugins_locations(const Environment& environment);

// Logs every location and fails unless the client and the installer exist.
// The Flatpak's package installer lies inside it: it is not required.
void check_installed(const Environment& environment);

// True if a process runs from the client's file or under one of the client's
// names. Fails when the client's path cannot be told.
bool is_teamspeak_running(const Environment& environment);

// Makes the client join the first of the addresses, unless it already runs
// connected to the host of one of them. The client (or, without a registry,
// the desktop's link handler) gets the "ts3server://" link as its only
// argument, without a shell in between. Returns the
// started client (to wait for it, or not), or null when nothing was started.
// A missing ClientQuery api key goes to report and the client is started as
// if it were connected nowhere. Throws std::invalid_argument for an empty
// list, ElevationDeclinedError or std::system_error when the client cannot be
// started.
std::unique_ptr<StartedProcess> run_and_connect(const std::vector<std::string>& addresses,
                                                const Environment& environment,
                                                const ErrorReport& report = {});

// The ClientQuery api key from the client's configuration, or nothing when
// it cannot be read. Fails when the configuration location cannot be told.
// The key is never logged.
std::optional<std::string> get_api_key(const Environment& environment);

// Runs the package installer silently on the package with administrator
// rights and waits for it: its exit code (0 is success), or nothing when the
// elevation was declined.
std::optional<std::int64_t> install_ts3_plugin(const std::string& package,
                                               const Environment& environment);

}  // namespace teamspeak
}  // namespace veltmark
