/*
 * Locates the TeamSpeak 3 client and its parts from an Environment. Developer overrides come
 * first, then the TeamSpeak registry key. Where reading the registry raises RegistryNotImplemented
 * and a home is known, the Linux layout applies and the code searches the home's and system's
 * usual folders, then the Flatpak exports. linux_layout and flatpak_in_use are evaluated again
 * inside each public function, so every call probes the registry and the filesystem afresh. A part
 * that cannot be found becomes TeamspeakNotInstalled with a message for the player. The same
 * lookups back the running check, joining a server through a ts3server link, reading the
 * ClientQuery api key and running the package installer with administrator rights.
 */
#include "game/teamspeak.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <variant>

#include "config/devmode.h"
#include "game/steam.h"
#include "game/ts3server_link.h"
#include "game/ts_ini.h"
#include "utils/file_hashing.h"
#include "utils/system_processes.h"
#include "utils/unicode_helpers.h"

namespace veltmark::teamspeak {

namespace {

namespace fs = std::filesystem;

std::string join(const std::string& folder, const std::string& name) {
    return (fs::path(folder) / name).string();
}

// The error_code overload makes an unreadable path count as missing instead of throwing.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(u_to_fs(path), ec);
}

// A registry value of the TeamSpeak key; any failure, and a registry that
// does not exist here, becomes TeamspeakNotInstalled with the text.
Registry::Value read_registry(const Environment& environment, const std::string& value_name,
                              const std::string& failure) {
    try {
        return Registry::ReadValueMachineAndUser(REGISTRY_KEY, value_name, true,
                                                 *environment.registry);
    } catch (const Registry::Error&) {
        // A missing key and a missing registry give the same message, so callers cannot tell them
        // apart.
        throw TeamspeakNotInstalled(failure);
    } catch (const RegistryNotImplemented&) {
        throw TeamspeakNotInstalled(failure);
    }
}

// Renders any registry value for an error text. A number 2 gives "2", a list {a, b} gives "[a,
// b]", and bytes are given in hex.
std::string value_text(const Registry::Value& value) {
    struct Text {
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(std::uint64_t number) const { return std::to_string(number); }
        std::string operator()(const std::vector<std::string>& texts) const {
            std::string out = "[";
            for (const auto& t : texts) out += (out.size() > 1 ? ", " : "") + t;
            return out + "]";
        }
        std::string operator()(const std::vector<std::uint8_t>& bytes) const {
            return to_hex(std::string(bytes.begin(), bytes.end()));
        }
    };
    return std::visit(Text{}, value);
}

// "0" or "1" as text; a number or anything else is a bad value.
Registry::Value config_flag(const Environment& environment) {
    // The override is the flag itself and is returned without reading the registry.
    if (environment.config_location_override) return *environment.config_location_override;
    return read_registry(environment, CONFIG_LOCATION_VALUE,
                         "Could not get the TS config location information");
}

// A home is given and there is no registry: the Linux client's layout.
bool linux_layout(const Environment& environment) {
    // Without a home the Windows layout is assumed, even where there is no registry.
    if (environment.home.empty()) return false;
    try {
        // The key's default value is read only to probe the registry. A missing key
        // (Registry::Error) still means a registry exists, so the result is false.
        Registry::ReadValueMachineAndUser(REGISTRY_KEY, "", true, *environment.registry);
    } catch (const RegistryNotImplemented&) {
        return true;
    } catch (const Registry::Error&) {
    }
    return false;
}

bool has_linux_client(const fs::path& folder) {
    for (const char* name : LINUX_EXECUTABLE_NAMES)
        if (exists((folder / name).string())) return true;
    return false;
}

// The first usual folder that holds the Linux client; none without a home.
std::optional<std::string> find_linux_client(const std::string& home) {
    if (home.empty()) return std::nullopt;
    // The home's folders are tried first, relative to the home, then the absolute system folders.
    // The folder is returned, not the executable.
    for (const char* relative : LINUX_HOME_FOLDERS)
        if (has_linux_client(fs::path(home) / relative)) return join(home, relative);
    for (const char* folder : LINUX_SYSTEM_FOLDERS)
        if (has_linux_client(folder)) return std::string(folder);
    return std::nullopt;
}

struct FlatpakClient {
    std::string data_folder;
    std::string launcher;
};

// The Flatpak's exported launcher, below the home first; none without a home.
std::optional<FlatpakClient> find_flatpak_client(const std::string& home) {
    if (home.empty()) return std::nullopt;
    // Each id is looked for in the home's exports, then in the system's, before the next id. The
    // data folder is always below the home, even for a system-wide launcher.
    for (const char* id : FLATPAK_IDS) {
        for (const fs::path exports :
             {fs::path(home) / FLATPAK_HOME_EXPORTS, fs::path(FLATPAK_SYSTEM_EXPORTS)}) {
            const std::string launcher = (exports / id).string();
            if (exists(launcher))
                return FlatpakClient{(fs::path(home) / FLATPAK_DATA_FOLDER / id).string(),
                                     launcher};
        }
    }
    return std::nullopt;
}

// The Flatpak, when it is the client in use: found, and neither overridden
// nor an unpacked or packaged client found first.
std::optional<FlatpakClient> flatpak_in_use(const Environment& environment) {
    // The Flatpak is ignored when an install location is forced, on the Windows layout, or when an
    // unpacked or packaged client exists.
    if (environment.install_location_override || !linux_layout(environment) ||
        find_linux_client(environment.home))
        return std::nullopt;
    return find_flatpak_client(environment.home);
}

// The names searched, one a line with "- " in front; the Linux client's too
// where they were searched.
std::string names_as_list(bool with_linux_names) {
    // The Windows names are always listed, and the Linux names are added after them.
    std::vector<const char*> names(EXECUTABLE_NAMES.begin(), EXECUTABLE_NAMES.end());
    if (with_linux_names)
        names.insert(names.end(), LINUX_EXECUTABLE_NAMES.begin(), LINUX_EXECUTABLE_NAMES.end());
    std::string list;
    for (const char* name : names) {
        if (!list.empty()) list += '\n';
        list += std::string("- ") + name;
    }
    return list;
}

std::string read_whole_file(const std::string& path) {
    // errno is cleared so that an old value is not reported. EIO stands in when the stream failed
    // without setting errno.
    errno = 0;
    std::ifstream in(u_to_fs(path), std::ios::binary);
    std::ostringstream content;
    if (in) content << in.rdbuf();
    if (!in || in.bad())
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                "Cannot read " + path);
    return content.str();
}

}  // namespace

// Only the overrides, home and roaming folder are filled in here. The registry, ClientQuery
// settings, starter and link opener keep the struct's defaults.
Environment system_environment(const Devmode& overrides,
                               const platform::ProcessEnvironment& process) {
    Environment environment;
    environment.executable_override = overrides.path_override("ts_executable");
    environment.addon_installer_override = overrides.path_override("ts_addon_installer");
    environment.install_location_override = overrides.path_override("ts_install_location");
    environment.config_location_override = overrides.text_override("ts_config_location");
    environment.home = process.home;
    environment.app_data = process.app_data;
    return environment;
}

std::vector<std::string> client_platforms(const Environment& environment) {
    // Windows clients load both 32-bit and 64-bit plug-ins, while the Linux client loads only its
    // own platform's.
    if (linux_layout(environment)) return {"linux_amd64"};
    return {"win32", "win64"};
}

bool is_optional(const Environment& environment) {
    return linux_layout(environment);
}

std::optional<std::string> flatpak_data_folder(const Environment& environment) {
    if (const auto flatpak = flatpak_in_use(environment)) return flatpak->data_folder;
    return std::nullopt;
}

std::string get_install_location(const Environment& environment) {
    if (environment.install_location_override) return *environment.install_location_override;
    const char* failure = "Could not get the TS install location";
    Registry::Value value;
    try {
        // The key's default (empty-named) value holds the install folder.
        value = Registry::ReadValueMachineAndUser(REGISTRY_KEY, "", true, *environment.registry);
    } catch (const Registry::Error&) {
        throw TeamspeakNotInstalled(failure);
    } catch (const RegistryNotImplemented&) {
        // Without a registry (Linux) the client lies in one of its usual folders.
        if (const auto folder = find_linux_client(environment.home)) return *folder;
        // The Flatpak's data folder stands in as the install location, not its launcher.
        if (const auto flatpak = find_flatpak_client(environment.home)) return flatpak->data_folder;
        throw TeamspeakNotInstalled(failure);
    }
    // A non-text value, such as a number, counts as not installed.
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    throw TeamspeakNotInstalled(failure);
}

// A config flag override skips the Linux branch and goes to the flag even where there is no
// registry.
std::string get_config_location(const Environment& environment) {
    // The Linux client keeps its configuration below the home.
    if (!environment.config_location_override && linux_layout(environment)) {
        // The Flatpak keeps the client's home folder inside its data folder.
        if (const auto flatpak = flatpak_in_use(environment))
            return join(flatpak->data_folder, LINUX_CONFIG_FOLDER);
        return join(environment.home, LINUX_CONFIG_FOLDER);
    }
    const Registry::Value flag = config_flag(environment);
    const auto* text = std::get_if<std::string>(&flag);
    // Flag "1" puts the configuration in "config" inside the install location.
    if (text && *text == "1") return join(get_install_location(environment), "config");
    if (text && *text == "0") {
        if (!environment.app_data)
            throw TeamspeakNotInstalled("Could not get the TS config location information");
        return join(fs_to_u(*environment.app_data), "TS3Client");
    }
    // Anything else is reported. For example, a registry number 1 gives "Bad registry value: 1".
    throw TeamspeakNotInstalled("Bad registry value: " + value_text(flag));
}

std::string get_executable_path(const Environment& environment) {
    // The order is: the override, then the Flatpak launcher, then the install folder with the
    // Windows names and, only on the Linux layout, the Linux names.
    if (environment.executable_override) return *environment.executable_override;
    if (const auto flatpak = flatpak_in_use(environment)) return flatpak->launcher;
    const std::string folder = get_install_location(environment);
    for (const char* name : EXECUTABLE_NAMES) {
        const std::string path = join(folder, name);
        if (exists(path)) return path;
    }
    const bool linux_client = linux_layout(environment);
    if (linux_client) {
        for (const char* name : LINUX_EXECUTABLE_NAMES) {
            const std::string path = join(folder, name);
            if (exists(path)) return path;
        }
    }
    throw TeamspeakNotInstalled(
        "Could not find the TS executable path.\n"
        "\n"
        "The following directory was retrieved from your Windows registry\n"
        "and searched for the executables:\n" +
        folder +
        "\n"
        "\n"
        "None of the following executables were found there:\n" +
        names_as_list(linux_client) + "    ");
}

std::string get_addon_installer_path(const Environment& environment) {
    if (environment.addon_installer_override) return *environment.addon_installer_override;
    // A forced installer path wins over this refusal.
    if (flatpak_in_use(environment))
        throw TeamspeakNotInstalled(
            "The TeamSpeak Flatpak's plugin installer cannot be run from outside the Flatpak.\n"
            "Install plugins in TeamSpeak itself (Tools > Options > Addons).");
    const std::string folder = get_install_location(environment);
    // The installer's name follows the layout, and it is looked for only in the install folder.
    const char* name =
        linux_layout(environment) ? LINUX_ADDON_INSTALLER_NAME : ADDON_INSTALLER_NAME;
    const std::string path = join(folder, name);
    if (exists(path)) {
        spdlog::info("TS: Guessed TS installer path: {}", path);
        return path;
    }
    throw TeamspeakNotInstalled(
        "Could not get the TS plugin installer path.\n"
        "\n"
        "The following directory was retrieved from your Windows registry\n"
        "and searched for the executable:\n" +
        folder +
        "\n"
        "\n"
        "The following executable was not found there:\n" +
        name + "    ");
}

std::vector<std::string> get_plugins_locations(const Environment& environment) {
    return {get_install_location(environment), get_config_location(environment)};
}

void check_installed(const Environment& environment) {
    // With the Flatpak the installer is neither looked up nor checked, and it stays empty.
    const bool flatpak = !environment.addon_installer_override && flatpak_in_use(environment);
    const std::string executable = get_executable_path(environment);
    const std::string installer = flatpak ? "" : get_addon_installer_path(environment);
    const std::string install_location = get_install_location(environment);
    const std::string config_location = get_config_location(environment);
    spdlog::info("TS: executable path: {}", executable);
    spdlog::info("TS: addon installer path: {}", flatpak ? "none (Flatpak)" : installer);
    spdlog::info("TS: install location: {}", install_location);
    spdlog::info("TS: config location: {}", config_location);
    // Existence is checked again here because override paths are returned without any check.
    if (!flatpak && !exists(installer))
        throw TeamspeakNotInstalled(
            "Could not find TeamSpeak addon installer which should be located at:\n" + installer);
    if (!exists(executable))
        throw TeamspeakNotInstalled(
            "Could not find TeamSpeak executable which should be located at:\n" + executable);
}

bool is_teamspeak_running(const Environment& environment) {
    // The exact file is checked first, then any process under a client name. The Linux program
    // name counts here, but its start script does not.
    if (file_running(get_executable_path(environment))) return true;
    std::vector<std::string> names(EXECUTABLE_NAMES.begin(), EXECUTABLE_NAMES.end());
    names.push_back(LINUX_EXECUTABLE_NAMES[1]);
    return program_running(names);
}

std::unique_ptr<StartedProcess> run_and_connect(const std::vector<std::string>& addresses,
                                                const Environment& environment,
                                                const ErrorReport& report) {
    if (addresses.empty()) throw std::invalid_argument("run_and_connect: No TeamSpeak address");
    bool running = false;
    try {
        // On the Linux layout a missing client is logged and treated as not running, because the
        // link handler can still start one.
        running = is_teamspeak_running(environment);
    } catch (const TeamspeakNotInstalled& e) {
        // A client not found here may still be the desktop's handler of links.
        if (!linux_layout(environment)) throw;
        spdlog::info("TS: No TeamSpeak client found here: {}", e.what());
    }
    if (running) {
        const auto connected = get_TS_servers_connected(
            get_api_key(environment), environment.clientquery_host, environment.clientquery_port,
            environment.clientquery_timeouts, report);
        for (const auto& address : addresses) {
            // The host is the text before the first colon: "myhost:9987" gives "myhost", and an
            // address without a colon is used whole.
            const std::string host = address.substr(0, address.find(':'));
            if (std::find(connected.begin(), connected.end(), host) != connected.end()) {
                spdlog::info(
                    "TS: Teamspeak process found running and already connected to the right TS "
                    "server.");
                // Null tells the caller that nothing was started.
                return nullptr;
            }
        }
        spdlog::info(
            "TS: Teamspeak process found running but NOT connected to any of the right TS "
            "server(s).");
    } else {
        spdlog::info("TS: Running Teamspeak process not found.");
    }
    // Only the first address is joined.
    const std::string link = ts3server_link(addresses.front());
    // Without a registry the desktop knows which program takes the link.
    const bool desktop_handler = !environment.executable_override && linux_layout(environment);
    const std::string executable =
        desktop_handler ? environment.link_opener : get_executable_path(environment);
    spdlog::info("TS: Connecting to teamspeak server: {} using the executable: {}", link,
                 executable);
    // The link is one argument of the client; no shell ever reads it.
    return run({executable, link}, false, environment.starter);
}

std::optional<std::string> get_api_key(const Environment& environment) {
    // A failure to find the configuration location is thrown from outside the try and reaches the
    // caller.
    const std::string file = join(get_config_location(environment), CLIENTQUERY_INI);
    if (!exists(file)) {
        spdlog::info("ClientQuery: Could not find clientquery.ini. Assuming no api key");
        return std::nullopt;
    }
    try {
        // Every read, parse or lookup failure, including a missing key, is logged and returns
        // nothing.
        const auto key = ini_value(parse_ini(read_whole_file(file)), "General", "api_key");
        if (!key) throw IniError("Option 'api_key' in section 'General' has no value");
        return key;
    } catch (const std::exception& e) {
        // Failure texts name lines and options, never what they hold.
        spdlog::error("ClientQuery: get_api_key: {}", e.what());
        return std::nullopt;
    }
}

std::optional<std::int64_t> install_ts3_plugin(const std::string& package,
                                               const Environment& environment) {
    const std::string installer = get_addon_installer_path(environment);
    // A null task means the elevation was declined. Otherwise wait gives the installer's exit
    // code.
    auto task = environment.starter.start_admin(installer, {"-silent", package});
    if (!task) return std::nullopt;
    return task->wait();
}

}  // namespace veltmark::teamspeak
