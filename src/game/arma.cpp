/*
 * Finds the game's folder, chooses the program to start and builds its command line.
 * find_installation_path tries the arma_path override, the launcher's own folder, the registry
 * value and then each Steam library, taking the first folder that holds the marker file;
 * get_installation_path caches that answer. get_args_to_execute picks Steam or the game's own
 * program, game_arguments appends the fixed flags, mods, server and custom arguments, and run_game
 * starts the result. The free helpers hide the password in log lines and decode the names of
 * profile folders.
 */
#include "game/arma.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "game/steam.h"
#include "platform/machine.h"
#include "utils/caseless_lookup.h"
#include "utils/core_context.h"
#include "utils/paths.h"
#include "utils/process_launcher.h"
#include "utils/system_processes.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace fs = std::filesystem;

namespace {

// Shared with arguments_for_log, which shows only this prefix for any argument that starts with
// it.
constexpr const char* PASSWORD_ARGUMENT = "-password=";

// The game's files may be spelt in any case on a case-sensitive disk.
bool holds_marker(const std::string& folder) {
    return find_entry_caseless(folder, Arma::MARKER_EXE).has_value();
}

std::string in_folder(const std::string& folder, const std::string& name) {
    return entry_path_caseless(folder, name);
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += separator;
        out += items[i];
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code point that begins at text[i], advancing i past it; the text is valid UTF-8.
char32_t next_code_point(const std::string& text, size_t& i) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    // The lead byte gives the number of continuation bytes: none below 0x80, one below 0xE0, two
    // below 0xF0, otherwise three.
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The mask keeps the lead byte's payload bits: 0x1F for one extra byte, 0x0F for two, 0x07 for
    // three. For example, é is C3 A9, which gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (byte(i + k) & 0x3F);
    i += extra + 1;
    return cp;
}

}  // namespace

bool is_64bit_architecture(const std::string& native_architecture) {
    return native_architecture.ends_with("64");
}

ArmaSources ArmaSources::of_this_system(const CoreContext& context) {
    ArmaSources sources;
    sources.overrides = context.overrides;
    sources.registry = &system_registry();
    sources.launcher_directory = get_external_executable_dir();
    sources.documents_directory = get_user_documents_directory(context.environment);
    sources.home_directory = context.environment.home;
    sources.program_search = ProgramSearch::of_this_system(context.environment);
    sources.runs_through_proton = !platform::runs_windows_programs_natively();
    sources.os_is_64bit = is_64bit_architecture(platform::native_architecture());
    return sources;
}

Arma::Arma(ArmaSources sources) : sources_(std::move(sources)) {}

std::string Arma::get_installation_path() {
    // Only a found path is cached, so a search that fails runs again on the next call.
    if (!installation_path_cached_) installation_path_cached_ = find_installation_path();
    if (!installation_path_cached_) throw ArmaNotInstalled();
    return *installation_path_cached_;
}

std::optional<std::string> Arma::find_installation_path() const {
    // An override is returned without checking it for the marker file.
    if (auto path = sources_.overrides.path_override("arma_path")) return path;

    if (holds_marker(sources_.launcher_directory)) {
        spdlog::info("Arma: Arma3.exe found in launcher directory: {}",
                     sources_.launcher_directory);
        return sources_.launcher_directory;
    }
    spdlog::error("Arma: Could not find Arma3.exe in launcher directory");

    std::optional<std::string> registry_folder;
    try {
        auto value = Registry::ReadValueUserAndMachine(REGISTRY_KEY, REGISTRY_VALUE, true,
                                                       *sources_.registry);
        // Only a string value counts. Other kinds of value and failed reads leave registry_folder
        // empty.
        if (auto* text = std::get_if<std::string>(&value)) registry_folder = *text;
    } catch (const Registry::Error&) {
    } catch (const RegistryNotImplemented&) {
    }
    if (!registry_folder) {
        spdlog::error("Arma: Could not find registry entry for installation path");
    } else if (holds_marker(*registry_folder)) {
        spdlog::info("Arma: Arma3.exe found through registry: {}", *registry_folder);
        return registry_folder;
    } else {
        spdlog::error("Arma: Could not find Arma3.exe at the location pointed by the registry: {}",
                      *registry_folder);
    }

    std::vector<std::string> libraries;
    try {
        libraries = find_steam_libraries(sources_.overrides.path_override("steam_executable"),
                                         *sources_.registry, sources_.home_directory);
    } catch (const SteamNotInstalled&) {
    }
    for (const auto& library : libraries) {
        const std::string folder = (fs::path(library) / "steamapps" / "common" / "Arma 3").string();
        if (holds_marker(folder)) {
            spdlog::info("Arma: Arma3.exe found in Steam libraries: {}", folder);
            return folder;
        }
    }
    return std::nullopt;
}

std::string Arma::get_executable(bool force_32bit, bool force_64bit) const {
    // When both flags are set, force_64bit wins. When neither is set, the system's word size
    // decides.
    if (force_64bit) return EXE_64;
    if (force_32bit) return EXE_32;
    return sources_.os_is_64bit ? EXE_64 : EXE_32;
}

std::string Arma::steam_exe_path() const {
    return get_steam_exe_path(sources_.overrides.path_override("steam_executable"),
                              *sources_.registry, sources_.home_directory);
}

std::string proton_path(const std::string& linux_path) {
    std::string path = "Z:" + linux_path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::vector<std::string> steam_command(const std::string& steam_executable) {
    // A path under the Flatpak's per-app folder means Steam runs as that Flatpak, which is started
    // through flatpak run rather than by its path.
    if (steam_executable.find("/.var/app/" + std::string(FLATPAK_STEAM) + "/") != std::string::npos)
        return {"flatpak", "run", FLATPAK_STEAM};
    return {steam_executable};
}

std::vector<std::string> Arma::get_args_to_execute(bool battleye, bool force_32bit,
                                                   bool force_64bit) {
    // Under Proton, Steam always starts the game, so the installation folder is never looked up on
    // this path.
    if (sources_.runs_through_proton) {
        std::vector<std::string> args = steam_command(steam_exe_path());
        args.insert(args.end(), {"-applaunch", STEAM_APP_ID, "-nolauncher"});
        if (battleye) args.push_back("-usebe");
        return args;
    }
    // While Steam.exe is running, the game's own program is started directly from the installation
    // folder. With BattlEye, its starter gets the fixed arguments 2 1 0 and the game's file name
    // after -exe.
    if (program_running({"Steam.exe"})) {
        const std::string game = get_executable(force_32bit, force_64bit);
        const std::string folder = get_installation_path();
        if (battleye) return {in_folder(folder, BATTLEYE_EXE), "2", "1", "0", "-exe", game};
        return {in_folder(folder, game)};
    }
    // Steam is not running, so Steam itself is asked to launch the game.
    std::vector<std::string> args = {steam_exe_path(), "-applaunch", STEAM_APP_ID, "-nolauncher"};
    if (battleye) args.push_back("-usebe");
    return args;
}

std::vector<std::string> Arma::game_arguments(const GameCommand& command) {
    std::vector<std::string> args =
        get_args_to_execute(command.battleye, command.force_32bit, command.force_64bit);
    args.push_back("-nosplash");
    args.push_back("-skipIntro");
    const auto seen_by_game = [&](const std::string& path) {
        return sources_.runs_through_proton ? proton_path(path) : path;
    };
    std::vector<std::string> mods;
    for (const auto& mod : command.mod_list) mods.push_back(seen_by_game(mod));
    if (!mods.empty()) args.push_back("-mod=" + join(mods, ";"));
    if (command.ip) {
        // A mission file takes the place of the server connection, though the port and password
        // are still passed.
        if (command.mission_file) {
            spdlog::info("Arma: Mission file parameter present. Not connecting to server!");
        } else {
            args.push_back("-connect=" + *command.ip);
        }
    }
    if (command.port) args.push_back("-port=" + *command.port);
    if (command.password) args.push_back(PASSWORD_ARGUMENT + *command.password);
    // Custom arguments go after the built-in ones and before the mission file, which stays last.
    args.insert(args.end(), command.custom_args.begin(), command.custom_args.end());
    if (command.mission_file) args.push_back(seen_by_game(*command.mission_file));
    return args;
}

std::unique_ptr<StartedProcess> Arma::run_game(const GameCommand& command) {
    const std::vector<std::string> args = game_arguments(command);
    spdlog::info("Arma: Running Arma: [{}]", arguments_for_log(args));
    try {
        return run(args);
    } catch (const std::system_error& e) {
        spdlog::error("Arma: Error while launching arma: {}", e.code().message());
        // Keeps the system's error code together with the first argument, the program that was
        // tried, so a caller can name what failed.
        throw GameStartError(e.code(), args.front());
    }
}

std::unique_ptr<StartedProcess> Arma::run_arma3_launcher() {
    std::vector<std::string> args = steam_command(steam_exe_path());
    args.insert(args.end(), {"-applaunch", STEAM_APP_ID});
    spdlog::info("Arma: game args: [{}]", join(args, ", "));
    return run(args);
}

std::string arguments_for_log(const std::vector<std::string>& args) {
    std::vector<std::string> shown;
    for (const auto& arg : args)
        shown.push_back(arg.starts_with(PASSWORD_ARGUMENT) ? PASSWORD_ARGUMENT : arg);
    return join(shown, ", ");
}

std::optional<std::string> decode_profile_name(const std::string& folder_name) {
    std::string bytes;
    size_t i = 0;
    while (i < folder_name.size()) {
        // A % followed by two hex digits becomes that byte: %C3%A9 gives the bytes C3 A9, which
        // the UTF-8 decode turns into é.
        if (folder_name[i] == '%' && i + 2 < folder_name.size() &&
            hex_digit(folder_name[i + 1]) >= 0 && hex_digit(folder_name[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_digit(folder_name[i + 1]) * 16 +
                                       hex_digit(folder_name[i + 2]));
            i += 3;
            continue;
        }
        // Any other character must fit in one Latin-1 byte. A lone é becomes the byte E9, which is
        // not valid UTF-8 on its own, so the name is dropped.
        const char32_t cp = next_code_point(folder_name, i);
        if (cp > 0xFF) return std::nullopt;  // not a Latin-1 character
        bytes += static_cast<char>(cp);
    }
    try {
        return decode_utf8(bytes);
    } catch (const UnicodeError&) {
        return std::nullopt;
    }
}

std::vector<std::string> Arma::get_player_profiles() const {
    std::vector<std::string> profiles;
    const fs::path folder = fs::path(sources_.documents_directory) / PROFILES_FOLDER;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A missing or unreadable profiles folder leaves ec set and gives an empty list. An error
    // while advancing ends the listing with the names read so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        // An entry whose type cannot be read counts as a non-directory and is skipped.
        if (!it->is_directory(type_ec)) continue;
        const std::string raw = it->path().filename().string();
        std::optional<std::string> name;
        try {
            // Both fs_to_u and the decoding can fail, and either way the folder is logged and
            // skipped.
            name = decode_profile_name(fs_to_u(raw));
        } catch (const UnicodeError&) {
        }
        if (!name) {
            spdlog::info("Arma: get_player_profiles: Error when converting {}", quote_escaped(raw));
            continue;
        }
        profiles.push_back(std::move(*name));
    }
    // Sorted so that the order does not depend on the order of the directory listing.
    std::sort(profiles.begin(), profiles.end());
    return profiles;
}

std::optional<std::string> find_arma_folder(Arma& arma) noexcept {
    try {
        return arma.get_installation_path();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace veltmark
