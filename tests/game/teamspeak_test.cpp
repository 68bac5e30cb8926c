/*
 * Tests how the TeamSpeak client is located, configured, started and asked about its connections.
 * Locations come from overrides, from an in-memory registry, or, with no registry, from folders
 * below a temporary home, including a Flatpak. The client and its plug-in installer are shell
 * scripts written by write_recorder that record their arguments. Sleeper runs a copy of /bin/sleep
 * under a chosen path so process detection sees a "client". connected_to scripts a ClientQuery
 * port that demands the API key and reports the server tabs. Every fixture test builds an
 * Environment from environment(), points it at the fixture's registry and folders, and changes
 * fields where needed. Logs are checked never to contain the API key.
 */
#include "game/teamspeak.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <csignal>
#include <filesystem>

#include "platform/spawn.h"
#include "support/fakes/fake_clientquery_server.h"
#include "support/fakes/in_memory_registry.h"
#include "support/fakes/linux_home.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Hive = platform::RegistryHive;
using View = platform::RegistryView;
using test::FakeClientQueryServer;
using test::InMemoryRegistry;
using test::LogCapture;
using test::TempDir;
using ::testing::ElementsAre;

// The key written into clientquery.ini, and the text each log is checked not to contain.
const std::string API_KEY = "T3ST-K3Y0-ABCD-EFGH-1234-5678";

void make_executable(const fs::path& file) {
    // Replaces the file's permissions, rather than adding to them, so the owner can read, write
    // and run it and everyone can run it.
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

// A stand-in program: writes its arguments, one a line, to a file beside
// itself and exits with the code.
void write_recorder(const fs::path& file, int exit_code = 0) {
    test::write_file(file, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nexit " +
                               std::to_string(exit_code) + "\n");
    make_executable(file);
}

// Gives nullopt when the script has not run since its .args file was last removed, which is how
// the tests show that a program was not started.
std::optional<std::string> recorded_arguments(const fs::path& file) {
    const fs::path args = file.string() + ".args";
    if (!fs::exists(args)) return std::nullopt;
    return test::read_file(args);
}

// A copy of sleep under the given path, running while the object lives.
class Sleeper {
  public:
    // The process starts in the constructor. The destructor kills it with SIGKILL and then waits
    // for it, so no exited process is left behind for is_teamspeak_running to find.
    explicit Sleeper(const fs::path& file) : process_(start(file)) {}
    ~Sleeper() {
        ::kill(process_.pid(), SIGKILL);
        process_.wait();
    }

  private:
    // Copies /bin/sleep to the given path so that the running process's file and name are those of
    // that path. The 60-second argument ends it even if the destructor never runs.
    static platform::ChildProcess start(const fs::path& file) {
        fs::create_directories(file.parent_path());
        fs::copy_file("/bin/sleep", file, fs::copy_options::overwrite_existing);
        make_executable(file);
        return platform::spawn({file.string(), "60"});
    }
    platform::ChildProcess process_;
};

// A TeamSpeak installation in a temporary folder, found through an
// in-memory registry, with its configuration in the roaming folder.
class TeamspeakInstall : public ::testing::Test {
  protected:
    fs::path install() const { return root_ / "TeamSpeak 3 Client"; }
    fs::path appdata() const { return root_ / "Roaming"; }

    // The install folder goes in the key's default value, the empty name, in the machine's 32-bit
    // view. The configuration flag goes in the user's 64-bit view. Calling this again overwrites
    // both, which the table-driven tests rely on. Flag "0" means the roaming folder.
    void register_install(const Registry::Value& config_flag = std::string("0")) {
        registry_.set(Hive::local_machine, View::force_32, teamspeak::REGISTRY_KEY, "",
                      install().string());
        registry_.set(Hive::current_user, View::force_64, teamspeak::REGISTRY_KEY, "ConfigLocation",
                      config_flag);
    }
    // The client and its installer as recording stand-ins.
    void install_programs(int installer_exit_code = 0) {
        // Both programs are written without extensions being checked: the 64-bit client and the
        // installer, which exits with the given code.
        write_recorder(install() / "ts3client_win64.exe");
        write_recorder(install() / "package_inst.exe", installer_exit_code);
    }

    // The Environment only points at registry_, so it must not outlive the fixture. The three
    // ClientQuery timeouts are short, so a closed or silent port fails quickly.
    teamspeak::Environment environment() const {
        teamspeak::Environment e;
        e.registry = &registry_;
        e.app_data = appdata().string();
        e.clientquery_timeouts = {500ms, 500ms, 500ms};
        return e;
    }

    // Returns the message of a TeamspeakNotInstalled failure. Any other exception passes through,
    // and "(no failure)" marks a call that returned.
    std::string not_installed_text(const std::function<void()>& call) {
        try {
            call();
        } catch (const TeamspeakNotInstalled& e) {
            return e.what();
        }
        return "(no failure)";
    }

    // The configuration location, or the failure's text.
    std::string location_or_failure(const teamspeak::Environment& e) {
        try {
            return teamspeak::get_config_location(e);
        } catch (const TeamspeakNotInstalled& failure) {
            return failure.what();
        }
    }

    TempDir root_;
    InMemoryRegistry registry_;
};

// Flag "1" puts the configuration in "config" under the install folder. The recorded reads show
// the 64-bit machine view tried first and the 32-bit view, where the value is, second. The plug-in
// locations list the install folder, then the configuration folder.
TEST_F(TeamspeakInstall, LocationsComeFromTheRegistryMachineFirstInBothViews) {
    register_install(std::string("1"));
    const auto e = environment();
    EXPECT_EQ(teamspeak::get_install_location(e), install().string());
    EXPECT_EQ(registry_.reads(),
              (std::vector<InMemoryRegistry::Read>{{Hive::local_machine, View::force_64},
                                                   {Hive::local_machine, View::force_32}}));
    EXPECT_EQ(teamspeak::get_config_location(e), (install() / "config").string());
    EXPECT_EQ(teamspeak::get_plugins_locations(e),
              (std::vector<std::string>{install().string(), (install() / "config").string()}));
}

// Only the exact texts "0" and "1" are accepted: "0" chooses TS3Client in the roaming folder and
// "1" chooses "config" under the install folder. Any other text, even " 1" with a leading space,
// fails and quotes the value. A numeric value fails even when it is 0 or 1.
TEST_F(TeamspeakInstall, TheConfigurationFlagChoosesTheFolder) {
    struct Case {
        Registry::Value flag;
        std::string location;  // or the failure's text
    };
    const std::string roaming = (appdata() / "TS3Client").string();
    const std::string beside = (install() / "config").string();
    const std::vector<Case> cases = {
        {std::string("0"), roaming},
        {std::string("1"), beside},
        {std::string("2"), "Bad registry value: 2"},
        {std::string(""), "Bad registry value: "},
        {std::string(" 1"), "Bad registry value:  1"},
        {std::uint64_t{1}, "Bad registry value: 1"},
        {std::uint64_t{0}, "Bad registry value: 0"},
    };
    for (const auto& c : cases) {
        register_install(c.flag);
        EXPECT_EQ(location_or_failure(environment()), c.location);
        // Text flags are also tried as the configuration override, with an empty registry and an
        // install override. The test expects the same folders and failure texts, and no reads of
        // the empty registry.
        if (const auto* text = std::get_if<std::string>(&c.flag)) {
            InMemoryRegistry empty;
            auto e = environment();
            e.registry = &empty;
            e.install_location_override = install().string();
            e.config_location_override = *text;
            EXPECT_EQ(location_or_failure(e), c.location) << "override " << *text;
        }
    }
}

// Without a registry (Linux), the client is found in its usual folders below
// the home, its configuration in ~/.ts3client; a registry answers as before.
TEST_F(TeamspeakInstall, OnLinuxTheClientIsFoundBelowTheHome) {
    // The configuration is always ~/.ts3client, whether a client exists or not. The client folder
    // decides the executable: the runscript below .local/share, or the binary in the home's own
    // folder. On Linux the installer is package_inst, with no extension.
    struct Case {
        const char* folder;      // below the home; empty: no client
        const char* executable;  // the file the client is started from
    };
    const std::vector<Case> cases = {
        {".local/share/TeamSpeak3-Client-linux_amd64", "ts3client_runscript.sh"},
        {"TeamSpeak3-Client-linux_amd64", "ts3client_linux_amd64"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TempDir home;
        auto e = environment();
        e.registry = &system_registry();
        e.home = home.path().string();
        EXPECT_EQ(teamspeak::get_config_location(e), (home / ".ts3client").string());
        // With no client in the home, only the install lookup fails. The configuration location
        // above did not depend on it.
        if (std::string(c.folder).empty()) {
            EXPECT_EQ(not_installed_text([&] { teamspeak::get_install_location(e); }),
                      "Could not get the TS install location");
            continue;
        }
        const fs::path client = home / c.folder;
        write_recorder(client / c.executable);
        write_recorder(client / "package_inst");
        EXPECT_EQ(teamspeak::get_install_location(e), client.string());
        EXPECT_EQ(teamspeak::get_executable_path(e), (client / c.executable).string());
        EXPECT_EQ(teamspeak::get_addon_installer_path(e), (client / "package_inst").string());
        EXPECT_NO_THROW(teamspeak::check_installed(e));
    }
    // With a registry, the home changes nothing.
    register_install(std::string("1"));
    TempDir home;
    auto e = environment();
    e.home = home.path().string();
    EXPECT_EQ(teamspeak::get_install_location(e), install().string());
    EXPECT_EQ(teamspeak::get_config_location(e), (install() / "config").string());
}

// The client as a Flatpak: its exported launcher starts it, its configuration
// and plug-ins lie in the Flatpak's data folder, and its package installer,
// inside the Flatpak, is not asked for. An unpacked client wins over it.
TEST_F(TeamspeakInstall, OnLinuxTheFlatpakIsFoundWithItsFoldersInItsDataFolder) {
    TempDir home;
    auto e = environment();
    e.registry = &system_registry();
    e.home = home.path().string();
    const fs::path launcher =
        home / ".local/share/flatpak/exports/bin" / "com.teamspeak.TeamSpeak3";
    write_recorder(launcher);
    const fs::path data = home / ".var/app/com.teamspeak.TeamSpeak3";
    EXPECT_EQ(teamspeak::flatpak_data_folder(e), data.string());
    EXPECT_EQ(teamspeak::get_install_location(e), data.string());
    EXPECT_EQ(teamspeak::get_config_location(e), (data / ".ts3client").string());
    EXPECT_EQ(teamspeak::get_executable_path(e), launcher.string());
    EXPECT_EQ(teamspeak::get_plugins_locations(e),
              (std::vector<std::string>{data.string(), (data / ".ts3client").string()}));
    EXPECT_EQ(not_installed_text([&] { teamspeak::get_addon_installer_path(e); }),
              "The TeamSpeak Flatpak's plugin installer cannot be run from outside the Flatpak.\n"
              "Install plugins in TeamSpeak itself (Tools > Options > Addons).");
    LogCapture log;
    EXPECT_NO_THROW(teamspeak::check_installed(e));
    EXPECT_TRUE(log.contains("TS: addon installer path: none (Flatpak)"));

    // An unpacked client in the home takes precedence: the Flatpak is no longer reported, and the
    // install and configuration locations return to the usual ones.
    const fs::path client = home / "TeamSpeak3-Client-linux_amd64";
    write_recorder(client / "ts3client_linux_amd64");
    write_recorder(client / "package_inst");
    EXPECT_EQ(teamspeak::flatpak_data_folder(e), std::nullopt);
    EXPECT_EQ(teamspeak::get_install_location(e), client.string());
    EXPECT_EQ(teamspeak::get_config_location(e), (home / ".ts3client").string());
}

// A Linux folder without the client names the files that were searched for
// there, the Linux client's among them.
TEST_F(TeamspeakInstall, OnLinuxTheMissingFilesTextsNameTheFilesSearchedFor) {
    TempDir home;
    const fs::path folder = root_ / "empty TeamSpeak";
    fs::create_directories(folder);
    auto e = environment();
    e.registry = &system_registry();
    e.home = home.path().string();
    // The install override names an empty folder. Without a registry the lists include the Linux
    // names for the executables and the installer. Each text ends in four spaces, which are part
    // of the expected message.
    e.install_location_override = folder.string();
    EXPECT_EQ(not_installed_text([&] { teamspeak::get_executable_path(e); }),
              "Could not find the TS executable path.\n\n"
              "The following directory was retrieved from your Windows registry\n"
              "and searched for the executables:\n" +
                  folder.string() +
                  "\n\nNone of the following executables were found there:\n"
                  "- ts3client_win32.exe\n- ts3client_win64.exe\n"
                  "- ts3client_runscript.sh\n- ts3client_linux_amd64    ");
    EXPECT_EQ(not_installed_text([&] { teamspeak::get_addon_installer_path(e); }),
              "Could not get the TS plugin installer path.\n\n"
              "The following directory was retrieved from your Windows registry\n"
              "and searched for the executable:\n" +
                  folder.string() +
                  "\n\nThe following executable was not found there:\npackage_inst    ");
}

// Each failure has its own text: the configuration lookup reports the missing configuration
// information, and every other call reports the missing install location.
TEST_F(TeamspeakInstall, MissingRegistryEntriesFailWithTheirTexts) {
    const std::string no_install = "Could not get the TS install location";
    const std::string no_config = "Could not get the TS config location information";
    // Nothing registered, and no registry at all on this system.
    for (const RegistryBackend* registry :
         std::vector<const RegistryBackend*>{&registry_, &system_registry()}) {
        auto e = environment();
        e.registry = registry;
        EXPECT_EQ(not_installed_text([&] { teamspeak::get_install_location(e); }), no_install);
        EXPECT_EQ(not_installed_text([&] { teamspeak::get_config_location(e); }), no_config);
        EXPECT_EQ(not_installed_text([&] { teamspeak::get_executable_path(e); }), no_install);
        EXPECT_EQ(not_installed_text([&] { teamspeak::get_addon_installer_path(e); }), no_install);
        EXPECT_EQ(not_installed_text([&] { teamspeak::check_installed(e); }), no_install);
        EXPECT_EQ(not_installed_text([&] { teamspeak::is_teamspeak_running(e); }), no_install);
    }
    // A refused read ends the search at once and counts as missing too.
    InMemoryRegistry denied;
    // The refused read is the first one made, the machine's 64-bit view. The search stops there
    // with one recorded read, even though the user hive holds a value.
    denied.fail(Hive::local_machine, View::force_64, teamspeak::REGISTRY_KEY,
                InMemoryRegistry::ERROR_ACCESS_DENIED);
    denied.set(Hive::current_user, View::force_64, teamspeak::REGISTRY_KEY, "", install().string());
    auto e = environment();
    e.registry = &denied;
    EXPECT_EQ(not_installed_text([&] { teamspeak::get_install_location(e); }), no_install);
    EXPECT_EQ(denied.reads().size(), 1u);

    // A number where the folder's text belongs.
    registry_.set(Hive::local_machine, View::force_64, teamspeak::REGISTRY_KEY, "",
                  std::uint64_t{3});
    EXPECT_EQ(not_installed_text([&] { teamspeak::get_install_location(environment()); }),
              no_install);

    // Configuration in the roaming folder, but no such folder is known.
    register_install(std::string("0"));
    e = environment();
    // Flag "0" needs the roaming folder, so without one the configuration location cannot be
    // given.
    e.app_data = std::nullopt;
    EXPECT_EQ(not_installed_text([&] { teamspeak::get_config_location(e); }), no_config);
}

// With every override set, nothing is looked up: configuration flag "1" is applied to the install
// override, giving /opt/ts/config, and no registry read is made.
TEST_F(TeamspeakInstall, OverridesTakeThePlaceOfEveryLookup) {
    auto e = environment();
    e.executable_override = "/opt/ts/client";
    e.addon_installer_override = "/opt/ts/installer";
    e.install_location_override = "/opt/ts";
    e.config_location_override = "1";
    EXPECT_EQ(teamspeak::get_executable_path(e), "/opt/ts/client");
    EXPECT_EQ(teamspeak::get_addon_installer_path(e), "/opt/ts/installer");
    EXPECT_EQ(teamspeak::get_install_location(e), "/opt/ts");
    EXPECT_EQ(teamspeak::get_config_location(e), "/opt/ts/config");
    EXPECT_TRUE(registry_.reads().empty());
}

// Files written with ordinary permissions are still found, so the search goes by file name. When
// both Windows clients are present the 32-bit one wins. A Linux binary in a registry install is
// not searched for, and the failure text lists only the two Windows names.
TEST_F(TeamspeakInstall, TheClientIsTheFirstExecutableFoundInTheInstallLocation) {
    register_install();
    struct Case {
        std::vector<std::string> present;
        std::string found;
    };
    const std::vector<Case> cases = {
        {{"ts3client_win64.exe"}, "ts3client_win64.exe"},
        {{"ts3client_win32.exe"}, "ts3client_win32.exe"},
        {{"ts3client_win64.exe", "ts3client_win32.exe"}, "ts3client_win32.exe"},
    };
    for (const auto& c : cases) {
        fs::remove_all(install());
        for (const auto& name : c.present) test::write_file(install() / name, "MZ");
        EXPECT_EQ(teamspeak::get_executable_path(environment()), (install() / c.found).string());
    }

    fs::remove_all(install());
    test::write_file(install() / "ts3client_linux_amd64", "ELF");
    EXPECT_EQ(not_installed_text([&] { teamspeak::get_executable_path(environment()); }),
              "Could not find the TS executable path.\n"
              "\n"
              "The following directory was retrieved from your Windows registry\n"
              "and searched for the executables:\n" +
                  install().string() +
                  "\n"
                  "\n"
                  "None of the following executables were found there:\n"
                  "- ts3client_win32.exe\n"
                  "- ts3client_win64.exe    ");
}

// Before the installer exists, the failure names the folder and the one file searched for. Once it
// exists, the path is returned and exactly one "Guessed" line is logged.
TEST_F(TeamspeakInstall, TheInstallerIsGuessedInTheInstallLocation) {
    register_install();
    EXPECT_EQ(not_installed_text([&] { teamspeak::get_addon_installer_path(environment()); }),
              "Could not get the TS plugin installer path.\n"
              "\n"
              "The following directory was retrieved from your Windows registry\n"
              "and searched for the executable:\n" +
                  install().string() +
                  "\n"
                  "\n"
                  "The following executable was not found there:\n"
                  "package_inst.exe    ");

    test::write_file(install() / "package_inst.exe", "MZ");
    LogCapture log;
    const std::string expected = (install() / "package_inst.exe").string();
    EXPECT_EQ(teamspeak::get_addon_installer_path(environment()), expected);
    EXPECT_THAT(log.lines(), ElementsAre("TS: Guessed TS installer path: " + expected));
}

// check_installed logs the installer guess, then the executable, installer, install and
// configuration locations, in that order. With both overrides pointing nowhere the installer is
// reported, so it is checked before the executable. A bad configuration flag still fails even when
// both programs exist.
TEST_F(TeamspeakInstall, CheckInstalledLogsTheLocationsAndCatchesOverridesThatPointNowhere) {
    register_install(std::string("1"));
    install_programs();
    const std::string client = (install() / "ts3client_win64.exe").string();
    const std::string installer = (install() / "package_inst.exe").string();
    {
        LogCapture log;
        teamspeak::check_installed(environment());
        EXPECT_THAT(
            log.lines(),
            ElementsAre("TS: Guessed TS installer path: " + installer,
                        "TS: executable path: " + client, "TS: addon installer path: " + installer,
                        "TS: install location: " + install().string(),
                        "TS: config location: " + (install() / "config").string()));
    }
    const std::string nowhere = (root_ / "nowhere" / "program.exe").string();
    auto e = environment();
    e.addon_installer_override = nowhere;
    e.executable_override = nowhere;
    EXPECT_EQ(not_installed_text([&] { teamspeak::check_installed(e); }),
              "Could not find TeamSpeak addon installer which should be located at:\n" + nowhere);
    e.addon_installer_override = installer;
    EXPECT_EQ(not_installed_text([&] { teamspeak::check_installed(e); }),
              "Could not find TeamSpeak executable which should be located at:\n" + nowhere);
    e.executable_override = client;
    EXPECT_NO_THROW(teamspeak::check_installed(e));

    // A bad configuration flag is reported even when both programs are there.
    register_install(std::string("3"));
    EXPECT_EQ(not_installed_text([&] { teamspeak::check_installed(environment()); }),
              "Bad registry value: 3");
}

// With flag "0" the file is read from TS3Client in the roaming folder. Option names ignore case
// and values are trimmed, but the section name must be exactly "General". Each parse problem is
// logged once and gives nullopt, and no log line quotes the key, even when a bad line holds it.
TEST_F(TeamspeakInstall, TheApiKeyIsReadFromClientqueryIniAndNeverLogged) {
    register_install(std::string("0"));
    const fs::path ini = appdata() / "TS3Client" / "clientquery.ini";
    struct Case {
        std::optional<std::string> content;  // nothing: no file
        std::optional<std::string> key;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {std::nullopt,
         std::nullopt,
         {"ClientQuery: Could not find clientquery.ini. Assuming no api key"}},
        {"[General]\napi_key = " + API_KEY + " \nport=25639\n", API_KEY, {}},
        {"[General]\nAPI_KEY=" + API_KEY + "\n", API_KEY, {}},
        {"[general]\napi_key=" + API_KEY + "\n",
         std::nullopt,
         {"ClientQuery: get_api_key: No section: 'General'"}},
        {"[General]\nport=25639\n",
         std::nullopt,
         {"ClientQuery: get_api_key: No option 'api_key' in section: 'General'"}},
        {"[General]\napi_key\n",
         std::nullopt,
         {"ClientQuery: get_api_key: Option 'api_key' in section 'General' has no value"}},
        {"api_key=" + API_KEY + "\n[General]\n",
         std::nullopt,
         {"ClientQuery: get_api_key: Line 1: the file contains no section header"}},
        {"[General]\napi_key=" + API_KEY + "\napi_key=" + API_KEY + "\n",
         std::nullopt,
         {"ClientQuery: get_api_key: Line 3: repeated option"}},
        // A malformed line that holds the key.
        {"[General]\napi_key " + API_KEY + "\napi_key " + API_KEY + "\n",
         std::nullopt,
         {"ClientQuery: get_api_key: Line 3: repeated option"}},
        {"[api_key=" + API_KEY + "]\n[api_key=" + API_KEY + "]\n",
         std::nullopt,
         {"ClientQuery: get_api_key: Line 2: repeated section"}},
    };
    for (const auto& c : cases) {
        fs::remove_all(ini.parent_path());
        if (c.content) test::write_file(ini, *c.content);
        LogCapture log;
        EXPECT_EQ(teamspeak::get_api_key(environment()), c.key) << c.content.value_or("no file");
        EXPECT_EQ(log.lines(), c.log) << c.content.value_or("no file");
        EXPECT_FALSE(log.contains(API_KEY));
    }

    // A clientquery.ini that cannot be read.
    fs::remove_all(ini.parent_path());
    fs::create_directories(ini);
    LogCapture log;
    EXPECT_EQ(teamspeak::get_api_key(environment()), std::nullopt);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("ClientQuery: get_api_key: ")) << log.lines()[0];

    // A bad configuration flag is not swallowed like a parse problem: it is raised as
    // TeamspeakNotInstalled.
    register_install(std::string("9"));
    EXPECT_EQ(not_installed_text([&] { teamspeak::get_api_key(environment()); }),
              "Bad registry value: 9");
}

// The installer gets "-silent" and then the package path as separate arguments, so the spaces in
// the path stay within one argument. Its exit code, here 3 and then 0, is what install_ts3_plugin
// returns.
TEST_F(TeamspeakInstall, ThePluginInstallerRunsSilentlyOnThePackageAndGivesItsExitCode) {
    register_install();
    install_programs(/*installer_exit_code=*/3);
    const fs::path installer = install() / "package_inst.exe";
    const std::string package = (root_ / "mods" / "@radio" / "radio plugin.ts3_plugin").string();

    EXPECT_EQ(teamspeak::install_ts3_plugin(package, environment()), 3);
    EXPECT_EQ(recorded_arguments(installer), "-silent\n" + package + "\n");

    write_recorder(installer, 0);
    EXPECT_EQ(teamspeak::install_ts3_plugin("x.ts3_plugin", environment()), 0);
    EXPECT_EQ(recorded_arguments(installer), "-silent\nx.ts3_plugin\n");

    // The player declines the elevation prompt.
    fs::remove(installer.string() + ".args");
    auto e = environment();
    std::vector<std::string> asked;
    // A start_admin that returns an empty task stands for a declined prompt. install_ts3_plugin
    // then gives nullopt, and the recorder shows the installer never ran.
    e.starter.start_admin = [&](const std::string& executable,
                                const std::vector<std::string>& args) {
        asked = args;
        asked.insert(asked.begin(), executable);
        return std::unique_ptr<AdminTask>();
    };
    EXPECT_EQ(teamspeak::install_ts3_plugin(package, e), std::nullopt);
    EXPECT_EQ(asked, (std::vector<std::string>{installer.string(), "-silent", package}));
    EXPECT_EQ(recorded_arguments(installer), std::nullopt);

    // An installer override that names no file makes the start itself fail, with
    // std::system_error.
    auto missing = environment();
    missing.addon_installer_override = (root_ / "none.exe").string();
    EXPECT_THROW(teamspeak::install_ts3_plugin(package, missing), std::system_error);
}

// Every check that depends on which processes of the client's names run is in
// this one test, so that no other test's client is seen.
TEST_F(TeamspeakInstall, TheClientProcessDecidesWhetherToAskItAndTheLinkStartsIt) {
    register_install();
    install_programs();
    const fs::path client = install() / "ts3client_win64.exe";
    const auto e = environment();
    ASSERT_FALSE(teamspeak::is_teamspeak_running(e));

    {
        // Not running: the client is started with the link of the first address.
        LogCapture log;
        // Only the first address is used. The space in it becomes %20 in the ts3server link passed
        // to the client, and the returned process is the recorder, which exits with 0.
        auto started = teamspeak::run_and_connect({"ts example.org:9987", "192.0.2.10"}, e);
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->wait(), 0);
        EXPECT_EQ(recorded_arguments(client), "ts3server://ts%20example.org:9987\n");
        EXPECT_THAT(log.lines(),
                    ElementsAre("TS: Running Teamspeak process not found.",
                                "TS: Connecting to teamspeak server: "
                                "ts3server://ts%20example.org:9987 using the executable: " +
                                    client.string()));
    }
    {
        // Running from the client's own file.
        Sleeper own(root_ / "elsewhere" / "teamspeak client");
        auto from_file = e;
        from_file.executable_override = (root_ / "elsewhere" / "teamspeak client").string();
        EXPECT_TRUE(teamspeak::is_teamspeak_running(from_file));
        // The same process is not found under the usual lookup, since its name matches neither
        // client name.
        EXPECT_FALSE(teamspeak::is_teamspeak_running(e));
    }
    for (const char* name : {"ts3client_win32.exe", "ts3client_win64.exe"}) {
        // Running under one of the client's names, from another folder.
        Sleeper by_name(root_ / "other" / name);
        EXPECT_TRUE(teamspeak::is_teamspeak_running(e)) << name;

        // Its ClientQuery port is closed: the link is opened all the same.
        fs::remove(client.string() + ".args");
        auto closed = e;
        {
            // The server is destroyed at the end of this block, so its port is known but refuses
            // connections.
            FakeClientQueryServer gone(FakeClientQueryServer::Options{});
            closed.clientquery_port = gone.port();
        }
        LogCapture log;
        auto started = teamspeak::run_and_connect({"192.0.2.10:9987"}, closed);
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->wait(), 0);
        EXPECT_EQ(recorded_arguments(client), "ts3server://192.0.2.10:9987\n");
        EXPECT_TRUE(log.contains("ClientQuery: Connection refused!"));
        EXPECT_TRUE(
            log.contains("TS: Teamspeak process found running but NOT connected to any "
                         "of the right TS server(s)."));
    }
    EXPECT_FALSE(teamspeak::is_teamspeak_running(e));
}

// A running client's ClientQuery port that demands the api key; its server
// tabs are connected to the given addresses.
FakeClientQueryServer::Options connected_to(std::vector<std::string> servers) {
    struct State {
        std::mutex mutex;
        bool authenticated = false;
        size_t tab = 0;
    };
    auto state = std::make_shared<State>();
    FakeClientQueryServer::Options options;
    options.handler =
        [servers,
         state](const std::string& command) -> std::optional<FakeClientQueryServer::Pieces> {
        std::lock_guard lock(state->mutex);
        const std::string ok = "error id=0 msg=ok\n\r";
        if (command == "help auth") return FakeClientQueryServer::Pieces{"auth apikey\n\r" + ok};
        if (command == "auth apikey=" + API_KEY) {
            state->authenticated = true;
            return FakeClientQueryServer::Pieces{ok};
        }
        if (!state->authenticated)
            return FakeClientQueryServer::Pieces{
                "error id=1796 msg=currently\\snot\\spossible\n\r"};
        if (command == "serverconnectionhandlerlist") {
            std::string list;
            for (size_t i = 1; i <= servers.size(); ++i)
                list += (i > 1 ? "|schandlerid=" : "schandlerid=") + std::to_string(i);
            return FakeClientQueryServer::Pieces{list + "\n\r" + ok};
        }
        if (command.starts_with("use ")) {
            state->tab = std::stoul(command.substr(4));
            return FakeClientQueryServer::Pieces{ok};
        }
        if (command == "serverconnectinfo")
            return FakeClientQueryServer::Pieces{"ip=" + servers.at(state->tab - 1) +
                                                 " port=9987\n\r" + ok};
        return FakeClientQueryServer::Pieces{"error id=256 msg=command\\snot\\sfound\n\r"};
    };
    return options;
}

TEST_F(TeamspeakInstall, ARunningClientIsAskedWhereItIsConnectedWithTheApiKey) {
    register_install(std::string("0"));
    test::write_file(appdata() / "TS3Client" / "clientquery.ini",
                     "[General]\napi_key=" + API_KEY + "\n");
    // The running client is a process of the client's file; starting that
    // file again is what hands a running client the link. (This client is a
    // copy of sleep, which refuses the link on its standard error.)
    const fs::path client = root_ / "client" / "teamspeak client";
    // The running client is a process of the same file the override names, so run_and_connect sees
    // it as running and asks its ClientQuery port.
    Sleeper running(client);

    struct Case {
        std::vector<std::string> connected;
        std::vector<std::string> addresses;
        std::optional<std::string> link;  // nothing: the client is left alone
    };
    // The test expects a tab to match by the host part of an address alone: "ts.example.org:9988"
    // matches a tab on port 9987. A tab whose ip already carries a port matches nothing. One
    // matching tab among several is enough to leave the client alone. In the link, "?" and "="
    // become %3F and %3D.
    const std::vector<Case> cases = {
        {{"192.0.2.10"}, {"192.0.2.10:9987"}, std::nullopt},
        {{"198.51.100.7"}, {"192.0.2.10:9987"}, "ts3server://192.0.2.10:9987"},
        {{"198.51.100.7", "ts.example.org"},
         {"192.0.2.10:9987", "ts.example.org:9988"},
         std::nullopt},
        {{"ts.example.org:9987"}, {"ts.example.org:9987"}, "ts3server://ts.example.org:9987"},
        {{"198.51.100.7"},
         {"ts.example.org?password=x"},
         "ts3server://ts.example.org%3Fpassword%3Dx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addresses.front());
        FakeClientQueryServer server(connected_to(c.connected));
        auto e = environment();
        e.executable_override = client.string();
        e.clientquery_port = server.port();
        std::vector<std::vector<std::string>> started;
        // Records each start and then passes it to the system's starter, so the client file really
        // runs and the returned process can be waited on.
        e.starter.start = [&, real = system_starter()](const std::vector<std::string>& argv) {
            started.push_back(argv);
            return real.start(argv);
        };

        LogCapture log;
        auto process = teamspeak::run_and_connect(c.addresses, e);
        if (process) process->wait();

        // Every tab is selected and asked in turn, after the key check and the tab list, so the
        // commands list grows by two per connected server.
        std::vector<std::string> expected_commands = {"help auth", "auth apikey=" + API_KEY,
                                                      "serverconnectionhandlerlist"};
        for (size_t i = 1; i <= c.connected.size(); ++i) {
            expected_commands.push_back("use " + std::to_string(i));
            expected_commands.push_back("serverconnectinfo");
        }
        EXPECT_EQ(server.commands(), expected_commands);
        EXPECT_FALSE(log.contains(API_KEY));
        if (!c.link) {
            EXPECT_EQ(process, nullptr);
            EXPECT_TRUE(started.empty());
            EXPECT_EQ(log.lines().back(),
                      "TS: Teamspeak process found running and already connected to the right "
                      "TS server.");
        } else {
            EXPECT_NE(process, nullptr);
            EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{client.string(), *c.link}}));
            const auto lines = log.lines();
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[lines.size() - 2],
                      "TS: Teamspeak process found running but NOT connected to any of the right "
                      "TS server(s).");
            EXPECT_EQ(lines.back(), "TS: Connecting to teamspeak server: " + *c.link +
                                        " using the executable: " + client.string());
        }
    }
}

// Without a registry the link goes to the desktop's handler of links, the
// xdg-open found first on PATH, as its one argument; a client named by the
// developer override gets the link itself.
TEST_F(TeamspeakInstall, OnLinuxTheLinkIsOpenedByTheDesktopsHandler) {
    test::FakeLinuxHome home(root_ / "home");
    const fs::path client = home.add_teamspeak() / "ts3client_runscript.sh";
    const fs::path opener = root_ / "bin" / "xdg-open";
    test::write_recording_program(opener);
    // The temporary bin folder is put first on PATH, so the recording xdg-open is found before any
    // system copy.
    test::ScopedEnv path("PATH", (root_ / "bin").string() + ":/usr/bin:/bin");
    auto e = environment();
    e.registry = &system_registry();
    e.home = home.str();
    ASSERT_FALSE(teamspeak::is_teamspeak_running(e));

    const std::string address = "ts.example.org:9987/?nickname=A B&password=x;y";
    // Worked encoding of the address: "/" becomes %2F, "?" %3F, "=" %3D, the space %20, "&" %26
    // and ";" %3B. The colon before the port is kept.
    const std::string link =
        "ts3server://ts.example.org:9987%2F%3Fnickname%3DA%20B%26password%3Dx%3By";
    struct Case {
        std::optional<std::string> executable_override;
        fs::path started;
    };
    for (const Case& c : {Case{std::nullopt, opener}, Case{client.string(), client}}) {
        SCOPED_TRACE(c.started.string());
        auto linux_e = e;
        linux_e.executable_override = c.executable_override;
        LogCapture log;
        auto started = teamspeak::run_and_connect({address, "192.0.2.10"}, linux_e);
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->wait(), 0);
        const auto recorded = test::wait_for_record(c.started);
        ASSERT_TRUE(recorded);
        EXPECT_EQ(recorded->size(), 2u);
        EXPECT_EQ(fs::path(recorded->front()).filename(), c.started.filename());
        EXPECT_EQ(recorded->back(), link);
        EXPECT_EQ(log.lines().back(), "TS: Connecting to teamspeak server: " + link +
                                          " using the executable: " +
                                          (c.executable_override ? client.string() : "xdg-open"));
        // Only the one program was started.
        fs::remove(test::record_of(c.started));
        EXPECT_FALSE(fs::exists(test::record_of(client)));
        EXPECT_FALSE(fs::exists(test::record_of(opener)));
    }

    // No client found at all: the desktop's handler still gets the link.
    TempDir empty_home;
    auto bare = e;
    bare.home = empty_home.path().string();
    auto started = teamspeak::run_and_connect({address}, bare);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->wait(), 0);
    EXPECT_EQ(test::wait_for_record(opener)->back(), link);
}

TEST_F(TeamspeakInstall, RunAndConnectNeedsAnAddress) {
    auto e = environment();
    e.executable_override = (root_ / "client").string();
    // An empty address list is refused with std::invalid_argument before anything is looked up or
    // started.
    EXPECT_THROW(teamspeak::run_and_connect({}, e), std::invalid_argument);
}

}  // namespace
}  // namespace veltmark
