#pragma once
// Where Arma 3 is installed, which of its programs to start, and the command
// line that starts the game with the mods and the server.
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "config/devmode.h"
#include "game/head_tracking.h"
#include "game/registry_reader.h"
#include "game/software_not_installed.h"
#include "utils/started_process.h"

namespace veltmark {

struct CoreContext;

class ArmaNotInstalled : public SoftwareNotInstalled {
  public:
    using SoftwareNotInstalled::SoftwareNotInstalled;
};

// The game's program (or Steam) could not be started: the system's reason
// and the program that was tried.
class GameStartError : public std::system_error {
  public:
    GameStartError(std::error_code code, std::string program)
        : std::system_error(code, program), program_(std::move(program)) {}
    const std::string& program() const { return program_; }

  private:
    std::string program_;
};

// Where the game and the programs started with it are looked for.
struct ArmaSources {
    // Developer overrides: arma_path, steam_executable, ts_run_on_start and
    // the head trackers' paths.
    Devmode overrides;
    const RegistryBackend* registry = &system_registry();
    // The folder of the running launcher executable.
    std::string launcher_directory;
    // The user's Documents folder.
    std::string documents_directory;
    // The user's home, where Steam lives on a system without a registry.
    std::string home_directory;
    // Where the head trackers are looked for on a system without a registry.
    ProgramSearch program_search;
    // The game is a Windows program run by Steam's compatibility layer
    // (Proton): it always starts through Steam and sees Linux paths as Z:.
    bool runs_through_proton = false;
    bool os_is_64bit = true;

    // The context's overrides and environment, this system's registry and folders.
    static ArmaSources of_this_system(const CoreContext& context);
};

// The path a game run by Proton sees for a Linux path: "Z:" and the path with
// backslashes.
std::string proton_path(const std::string& linux_path);

// The command that starts Steam: the Flatpak's launcher when Steam is the
// Flatpak's, else its executable.
std::vector<std::string> steam_command(const std::string& steam_executable);

// True for an architecture name that ends with "64".
bool is_64bit_architecture(const std::string& native_architecture);

// Everything one start of the game needs besides the installation.
struct GameCommand {
    std::vector<std::string> mod_list;     // mod folder paths
    std::vector<std::string> custom_args;  // from the settings, in order
    bool battleye = true;
    std::optional<std::string> ip;
    std::optional<std::string> port;
    std::optional<std::string> password;
    std::optional<std::string> mission_file;
    bool force_32bit = false;
    bool force_64bit = false;
};

class Arma {
  public:
    static constexpr const char* REGISTRY_KEY = "software\\bohemia interactive\\arma 3";
    static constexpr const char* REGISTRY_VALUE = "main";
    static constexpr const char* PROFILES_FOLDER = "Arma 3 - Other Profiles";
    // The file whose presence marks an Arma 3 folder.
    static constexpr const char* MARKER_EXE = "Arma3.exe";
    static constexpr const char* EXE_32 = "arma3.exe";
    static constexpr const char* EXE_64 = "arma3_x64.exe";
    static constexpr const char* BATTLEYE_EXE = "arma3battleye.exe";
    static constexpr const char* LAUNCHER_EXE = "arma3launcher.exe";
    static constexpr const char* STEAM_APP_ID = "107410";

    explicit Arma(ArmaSources sources);

    const ArmaSources& sources() const { return sources_; }

    // The Arma 3 folder, found once and then remembered. Throws ArmaNotInstalled.
    std::string get_installation_path();
    // Nothing until get_installation_path has found the folder.
    const std::optional<std::string>& installation_path_cached() const {
        return installation_path_cached_;
    }

    // The game's file name; force_64bit wins over force_32bit.
    std::string get_executable(bool force_32bit = false, bool force_64bit = false) const;

    // The program path and its first arguments: the game (or its BattlEye
    // starter) when Steam runs, else Steam asked to start the game. Throws
    // ArmaNotInstalled or SteamNotInstalled.
    std::vector<std::string> get_args_to_execute(bool battleye = true, bool force_32bit = false,
                                                 bool force_64bit = false);

    // The whole command line, in the order the game expects it.
    std::vector<std::string> game_arguments(const GameCommand& command);
    // Starts the game; null when an elevated start was declined. Throws
    // ArmaNotInstalled, SteamNotInstalled, or std::system_error from the start.
    std::unique_ptr<StartedProcess> run_game(const GameCommand& command);

    // Asks Steam to start the game's own launcher. Throws SteamNotInstalled
    // or std::system_error.
    std::unique_ptr<StartedProcess> run_arma3_launcher();

    // The profile names in "Arma 3 - Other Profiles" in the Documents folder.
    std::vector<std::string> get_player_profiles() const;

    // The Steam executable with these sources. Throws SteamNotInstalled.
    std::string steam_exe_path() const;

  private:
    std::optional<std::string> find_installation_path() const;

    ArmaSources sources_;
    std::optional<std::string> installation_path_cached_;
};

// The arguments as log lines show them: the password's value left out.
std::string arguments_for_log(const std::vector<std::string>& args);

// A profile folder's name decoded: percent-decoded, the characters taken as
// Latin-1 bytes and those read as UTF-8. Nothing when that fails.
std::optional<std::string> decode_profile_name(const std::string& folder_name);

// The Arma 3 folder, or nothing when it cannot be found; never throws.
std::optional<std::string> find_arma_folder(Arma& arma) noexcept;

}  // namespace veltmark
