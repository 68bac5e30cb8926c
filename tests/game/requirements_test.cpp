/*
 * Tests check_requirements and check_requirements_troubleshooting, which report problems as boxes
 * on a RecordingGameUi. check_requirements runs the teamspeak hooks' check first, then Steam, then
 * the game folder, then the version of the 64-bit executable, and stops at the first failure. The
 * fixture builds an Arma from ArmaSources with Devmode overrides and its InMemoryRegistry. For the
 * Linux cases it builds one from a FakeLinuxHome with system_registry(). check wraps both into a
 * GameContext. Tests compare each box's kind, title and exact text, along with the log lines
 * gathered by LogCapture.
 */
#include "game/requirements.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/launcher_configuration.h"
#include "support/fakes/in_memory_registry.h"
#include "support/fakes/linux_home.h"
#include "support/fakes/recording_game_ui.h"
#include "support/fakes/test_settings.h"
#include "support/log_capture.h"
#include "support/pe_image.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::InMemoryRegistry;
using test::LogCapture;
using test::RecordingGameUi;
using test::TempDir;
using test::write_file;
using Kind = RecordingGameUi::Kind;

class RequirementsTest : public ::testing::Test {
  protected:
    // The overrides come from the test, and the registry is the fixture's, so the tests can assert
    // on its reads. devmode.conf is named in messages as lying in launcher_directory.
    Arma make_arma(json overrides) {
        ArmaSources s;
        s.overrides = Devmode(std::move(overrides));
        s.registry = &registry;
        s.launcher_directory = (tmp / "launcher").string();
        s.os_is_64bit = true;
        return Arma(std::move(s));
    }
    // A Steam program the overrides can point at.
    std::string steam_exe() {
        const fs::path steam = tmp / "Steam" / "steam.exe";
        if (!fs::exists(steam)) write_file(steam, "MZ");
        return steam.string();
    }
    // Steam found, the game in tmp/Arma 3 with its 64-bit executable's bytes.
    Arma installed(const std::string& game_exe_bytes) {
        // One spelling only, in another case than the program asks for.
        write_file(tmp / "Arma 3" / "ARMA3.EXE", "MZ");
        // The version that check_requirements reads comes from this file's bytes, so the argument
        // decides the outcome of the version check.
        write_file(tmp / "Arma 3" / "Arma3_x64.exe", game_exe_bytes);
        return make_arma(
            {{"arma_path", (tmp / "Arma 3").string()}, {"steam_executable", steam_exe()}});
    }
    // A Linux player's game and TeamSpeak, found below the home with no registry.
    Arma linux_player(const test::FakeLinuxHome& home) {
        // Replaces the fixture's default hooks with ones that really search below the given home,
        // with no registry.
        teamspeak::Environment environment;
        environment.registry = &system_registry();
        environment.home = home.str();
        teamspeak = teamspeak_hooks(environment);
        ArmaSources sources;
        sources.registry = &system_registry();
        sources.launcher_directory = (tmp / "launcher").string();
        sources.home_directory = home.str();
        sources.runs_through_proton = true;
        return Arma(std::move(sources));
    }
    // verbose defaults to true. The silent form passes false for the checks run at every start.
    bool check(Arma& arma, bool verbose = true) {
        return check_requirements(GameContext{*settings, arma, ui, tracker, teamspeak,
                                              compiled_launcher_config().launcher_name},
                                  verbose);
    }

    TempDir tmp;
    test::TestSettings settings;
    InMemoryRegistry registry;
    RecordingGameUi ui;
    ArmaTracker tracker;
    // TeamSpeak is installed unless a test says otherwise.
    TeamspeakHooks teamspeak = [] {
        TeamspeakHooks hooks;
        hooks.check_installed = [] {};
        return hooks;
    }();
};

TEST_F(RequirementsTest, AReleaseBuildWithEverythingInstalledPasses) {
    Arma arma = installed(test::pe_with_version(1, 98, 150, 7));
    LogCapture log;
    EXPECT_TRUE(check(arma));
    EXPECT_TRUE(ui.boxes.empty());
    const std::string exe = (tmp / "Arma 3" / "Arma3_x64.exe").string();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "check_requirements: Checking for arma exe file version: " + exe,
                               "Got version: 1.98.150.7"}));
}

// A minor number of 99 is odd, which marks the development build. The check fails, logs one error
// line and shows one lasting box.
TEST_F(RequirementsTest, AnOddMinorVersionIsTheDevelopmentBuild) {
    Arma arma = installed(test::pe_with_version(1, 99, 150, 7));
    // Capturing only error level keeps the informational path and version lines out of lines().
    LogCapture log(spdlog::level::err);
    EXPECT_FALSE(check(arma));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{
                  "check_requirements: The user is using the development branch of Arma!"});
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, Kind::lasting);
    EXPECT_EQ(ui.boxes[0].title, "Arma 3 Development Build detected!");
    EXPECT_EQ(ui.boxes[0].text,
              "\nYou seem to be using the Development Build of Arma!\n\n"
              "You will not be able to connect to the game server while you are using\n"
              "the Development Build.\n\n"
              "To change this, open Steam and click:\n"
              "Arma 3 -> Properties -> BETAS\n\n"
              "Then, select \"NONE - Opt out of all beta programs\" and wait for the\n"
              "game to finish downloading.\n\n"
              "Afterwards, restart this launcher.");

    ui.boxes.clear();
    // The same build checked silently still fails, but it adds no box.
    Arma quiet = installed(test::pe_with_version(1, 99));
    EXPECT_FALSE(check(quiet, false));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(RequirementsTest, AVersionThatCannotBeReadPasses) {
    // A shell script has no version to read. The failure is logged and the check still passes. It
    // also passes once the file is removed.
    Arma arma = installed("#!/bin/sh\n");
    LogCapture log(spdlog::level::err);
    EXPECT_TRUE(check(arma));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"check_requirements: Checking the file failed"});
    fs::remove(tmp / "Arma 3" / "Arma3_x64.exe");
    EXPECT_TRUE(check(arma));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(RequirementsTest, TeamSpeakIsTestedFirstAndShowsItsMessageInRed) {
    teamspeak.check_installed = [] {
        throw TeamspeakNotInstalled("Could not get the TS install location");
    };
    // With no overrides and an empty registry, neither Steam nor the game can be found. The single
    // box is the teamspeak one, so that hook runs first and ends the check.
    Arma arma = make_arma(json::object());  // neither Steam nor the game either
    EXPECT_FALSE(check(arma));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, Kind::lasting);
    EXPECT_EQ(ui.boxes[0].title, "Teamspeak required!");
    EXPECT_EQ(ui.boxes[0].text,
              "\nYour Teamspeak installation is too old or not installed correctly.\n\n"
              "[color=FF0000]Could not get the TS install location\n\n[/color]"
              "[ref=https://www.teamspeak.com/en/downloads/][color=3572b0]"
              ">> Click here to get Teamspeak <<[/color][/ref]\n\n"
              "(Re)Install Teamspeak and restart the launcher.");
    // No registry reads shows that the later checks never ran.
    EXPECT_TRUE(registry.reads().empty());

    // Without a message there is no red part.
    teamspeak.check_installed = [] { throw TeamspeakNotInstalled(); };
    EXPECT_FALSE(check(arma));
    EXPECT_EQ(ui.boxes[1].text.find("FF0000"), std::string::npos);
    EXPECT_NE(ui.boxes[1].text.find("\n\n[ref="), std::string::npos);
    // A silent run that fails adds no box, so the count stays at two.
    EXPECT_FALSE(check(arma, false));
    EXPECT_EQ(ui.boxes.size(), 2u);
}

// The real teamspeak_hooks run with overridden places. The client file exists but the addon
// installer does not, so the box names the installer path.
TEST_F(RequirementsTest, TheTeamSpeakModulesOwnTestAndLocations) {
    // TeamSpeak's folder is known, but its package installer is not there.
    teamspeak::Environment environment;
    environment.registry = &registry;
    environment.install_location_override = (tmp / "TS3").string();
    environment.config_location_override = "1";
    const std::string client = (tmp / "TS3" / "ts3client_win32.exe").string();
    const std::string installer = (tmp / "TS3" / "package_inst.exe").string();
    environment.addon_installer_override = installer;
    teamspeak = teamspeak_hooks(environment);
    Arma arma = installed(test::pe_with_version(1, 98));
    write_file(client, "MZ");
    EXPECT_FALSE(check(arma));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "Teamspeak required!");
    EXPECT_NE(ui.boxes[0].text.find("[color=FF0000]Could not find TeamSpeak addon installer which "
                                    "should be located at:\n" +
                                    installer + "\n\n[/color][ref="),
              std::string::npos);

    write_file(installer, "MZ");
    // Once the installer exists the check passes, and the troubleshooting box lists the places
    // derived from the environment and the overrides.
    EXPECT_TRUE(check(arma));
    check_requirements_troubleshooting(GameContext{*settings, arma, ui, tracker, teamspeak,
                                                   compiled_launcher_config().launcher_name});
    ASSERT_EQ(ui.boxes.size(), 2u);
    for (const std::string& line : std::vector<std::string>{
             "TS executable path: " + client, "TS addon installer path: " + installer,
             "TS install location: " + (tmp / "TS3").string(),
             "TS config flag: " + (tmp / "TS3" / "config").string(),
             "Arma location: " + (tmp / "Arma 3").string(), "Steam location: " + steam_exe()})
        EXPECT_NE(ui.boxes[1].text.find("\n" + line + "\n"), std::string::npos) << line;
}

TEST_F(RequirementsTest, SteamThenTheGame) {
    // A game folder alone is not enough: the missing Steam program fails first, in its own box.
    Arma no_steam = make_arma({{"arma_path", tmp.str()}});
    EXPECT_FALSE(check(no_steam));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "Steam required!");
    EXPECT_EQ(ui.boxes[0].text,
              "\nSteam does not seem to be installed.\n"
              "Having Steam is required in order to play " +
                  compiled_launcher_config().launcher_name +
                  ".\n\n"
                  "[ref=https://store.steampowered.com/about/][color=3572b0]"
                  ">> Click here to get Steam <<[/color][/ref]\n\n"
                  "Install Steam and restart the launcher.");

    // With Steam found but no game folder given or registered, the second failure is the lasting
    // box for the game.
    Arma no_game = make_arma({{"steam_executable", steam_exe()}});
    EXPECT_FALSE(check(no_game));
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].kind, Kind::lasting);
    EXPECT_EQ(ui.boxes[1].title, "Arma 3 required!");
    EXPECT_EQ(ui.boxes[1].text,
              "\nCannot find Arma 3 installation directory.\n"
              "This happens after clicking \"Verify integrity of game cache\" on Steam.\n\n"
              "[b]To fix this problem you have to run the original Arma 3 launcher once\n"
              "or move this launcher directly to Arma 3 directory.\n"
              "Afterwards, restart this launcher.[/b]\n\n"
              "[ref=steam://run/107410][color=3572b0]"
              ">> Click here to run the Arma 3 launcher <<[/color][/ref]");
}

// A place given in devmode.conf is used as given: when it is not there, the
// check fails naming the key, the place and the file to correct, before
// anything is downloaded into a folder made up inside it.
TEST_F(RequirementsTest, AGivenPlaceThatIsNotThereNamesItsKey) {
    installed("MZ");
    const std::string missing = (tmp / "nowhere").string();
    const std::string devmode_file = (tmp / "launcher" / "devmode.conf").string();
    // Each override names a missing place, or a folder where a file is needed. The box must begin
    // with the key, the devmode.conf path and the place, and must suggest removing the key.
    const struct {
        json overrides;
        const char* title;
        std::string text;
    } cases[] = {
        {{{"arma_path", missing}, {"steam_executable", steam_exe()}},
         "Arma 3 required!",
         "\n\"arma_path\" in " + devmode_file + " points at\n" + missing +
             ",\nwhich is not a folder on this computer."},
        {{{"arma_path", (tmp / "Arma 3").string()}, {"steam_executable", missing}},
         "Steam required!",
         "\n\"steam_executable\" in " + devmode_file + " points at\n" + missing +
             ",\nwhich is not a file on this computer."},
        // A folder where Steam's program should be.
        {{{"arma_path", (tmp / "Arma 3").string()}, {"steam_executable", tmp.str()}},
         "Steam required!",
         "\n\"steam_executable\" in " + devmode_file + " points at\n" + tmp.str() +
             ",\nwhich is not a file on this computer."},
    };
    for (const auto& c : cases) {
        ui.boxes.clear();
        Arma arma = make_arma(c.overrides);
        EXPECT_FALSE(check(arma));
        // The silent run fails for the same reason but shows nothing, so exactly one box remains.
        EXPECT_FALSE(check(arma, false)) << "the silent check fails too";
        ASSERT_EQ(ui.boxes.size(), 1u) << c.title;
        EXPECT_EQ(ui.boxes[0].kind, Kind::lasting);
        EXPECT_EQ(ui.boxes[0].title, c.title);
        // rfind with position 0 acts as a starts-with test on the box text.
        EXPECT_EQ(ui.boxes[0].text.rfind(c.text, 0), 0u) << ui.boxes[0].text;
        EXPECT_NE(ui.boxes[0].text.find("remove the key"), std::string::npos);
    }
}

TEST_F(RequirementsTest, TroubleshootingShowsEveryLocationOrThatItCannotBeHad) {
    // Seventy asterisks frame the list of locations above and below.
    const std::string stars(70, '*');
    // Builds the full box text from the six field values, in the order: executable, installer,
    // install location, config, game, Steam.
    const auto expected = [&](const std::vector<std::string>& v) {
        return "\nAll the fields below should point to a location on your drive.\n"
               "If one of those fields says \"Cannot get data\", it means a program is missing "
               "and\n"
               "must be installed.\n"
               "If ALL fields report \"Cannot get data\" it means something (an antivirus?) is\n"
               "actively blocking access to the registry and you must add an exception in this\n"
               "software for the launcher.\n\n" +
               stars + "\n\nTS executable path: " + v[0] + "\nTS addon installer path: " + v[1] +
               "\nTS install location: " + v[2] + "\nTS config flag: " + v[3] +
               "\n\nArma location: " + v[4] + "\n\nSteam location: " + v[5] + "\n\n" + stars;
    };

    // Nothing to be had: a hook that throws, one that is missing, no game, no Steam.
    teamspeak.get_executable_path = []() -> std::string { throw std::runtime_error("x"); };
    teamspeak.get_addon_installer_path = []() -> std::string { throw 42; };
    Arma nothing = make_arma(json::object());
    {
        LogCapture log;
        check_requirements_troubleshooting(GameContext{*settings, nothing, ui, tracker, teamspeak,
                                                       compiled_launcher_config().launcher_name});
        const std::string red = "[color=FF0000]*** Cannot get data! ***[/color]";
        const std::string text = expected({red, red, red, red, red, red});
        // The search for the game logs first; then ten empty lines and the text.
        const auto lines = log.lines();
        // The game search logs first. The last eleven lines must be ten empty lines followed by
        // the box text itself.
        ASSERT_GE(lines.size(), 11u);
        const std::vector<std::string> last(lines.end() - 11, lines.end());
        for (size_t i = 0; i < 10; ++i) EXPECT_EQ(last[i], "");
        EXPECT_EQ(last[10], text);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].kind, Kind::lasting);
        EXPECT_EQ(ui.boxes[0].title, "Launcher registry troubleshooting.");
        EXPECT_EQ(ui.boxes[0].text, text);
    }

    // Designated initializers must follow the declaration order of TeamspeakHooks. run_and_connect
    // is left empty.
    teamspeak = {.check_installed = [] {},
                 .run_and_connect = {},
                 .get_executable_path = [] { return std::string("C:\\TS\\ts3client_win64.exe"); },
                 .get_addon_installer_path = [] { return std::string("C:\\TS\\package_inst.exe"); },
                 .get_install_location = [] { return std::string("C:\\TS"); },
                 .get_config_location = [] { return std::string("C:\\TS\\config"); }};
    // Override paths are printed as given, even though they do not exist on this machine.
    Arma everything =
        make_arma({{"arma_path", "D:\\Arma 3"}, {"steam_executable", "C:\\Steam\\steam.exe"}});
    check_requirements_troubleshooting(GameContext{*settings, everything, ui, tracker, teamspeak,
                                                   compiled_launcher_config().launcher_name});
    // Index 1, because the first run's box is still stored.
    EXPECT_EQ(ui.boxes[1].text,
              expected({"C:\\TS\\ts3client_win64.exe", "C:\\TS\\package_inst.exe", "C:\\TS",
                        "C:\\TS\\config", "D:\\Arma 3", "C:\\Steam\\steam.exe"}));
}

// A Linux player's home: Steam, the game in a library on another disk and
// TeamSpeak's Linux client, found without any override. Without one of them
// the test fails with that program's box, the Linux hint below its text.
TEST_F(RequirementsTest, OnLinuxTheFakesPassAndEachMissingProgramShowsItsBoxWithTheLinuxHint) {
    const std::string devmode_file = (tmp / "launcher" / "devmode.conf").string();
    // Chooses which single program the fake home lacks, or none.
    enum class Missing { nothing, teamspeak, steam, arma };
    struct Case {
        Missing missing;
        std::string title;
        std::string part_text;
        std::string linux_hint;
    };
    const std::vector<Case> cases = {
        {Missing::nothing, "", "", ""},
        // TeamSpeak is optional on Linux: the start goes on, told in a box
        // the player closes.
        {Missing::teamspeak, "Teamspeak not found",
         "\nTeamSpeak 3 was not found.\n"
         "You can play without it: the launcher then neither connects TeamSpeak\n"
         "nor installs the TeamSpeak plugins of the mods.\n\n"
         "[color=FF0000]Could not get the TS install location\n\n[/color]"
         "[ref=https://www.teamspeak.com/en/downloads/][color=3572b0]"
         ">> Click here to get Teamspeak <<[/color][/ref]",
         "\n\nOn Linux there is no registry: the client is looked for in\n"
         "~/.local/share/TeamSpeak3-Client-linux_amd64, ~/TeamSpeak3-Client-linux_amd64, "
         "/opt/TeamSpeak3-Client-linux_amd64, /opt/teamspeak3-client, /opt/teamspeak3, "
         "/usr/share/teamspeak3, /usr/lib/teamspeak3 and /usr/lib/teamspeak,\n"
         "and as the Flatpak com.teamspeak.TeamSpeak3 and com.teamspeak.TeamSpeak.\n"
         "If it is elsewhere, set \"ts_install_location\" (its folder), or\n"
         "\"ts_executable\" and \"ts_addon_installer\", in " +
             devmode_file},
        {Missing::steam, "Steam required!",
         "\nSteam does not seem to be installed.\n"
         "Having Steam is required in order to play " +
             compiled_launcher_config().launcher_name +
             ".\n\n"
             "[ref=https://store.steampowered.com/about/][color=3572b0]"
             ">> Click here to get Steam <<[/color][/ref]\n\n"
             "Install Steam and restart the launcher.",
         "\n\nOn Linux Steam is looked for in ~/.steam/steam, ~/.local/share/Steam and "
         "~/.var/app/com.valvesoftware.Steam/.local/share/Steam.\n"
         "If it is elsewhere, set \"steam_executable\" (its steam.sh) in " +
             devmode_file},
        {Missing::arma, "Arma 3 required!",
         "\nCannot find Arma 3 installation directory.\n"
         "This happens after clicking \"Verify integrity of game cache\" on Steam.\n\n"
         "[b]To fix this problem you have to run the original Arma 3 launcher once\n"
         "or move this launcher directly to Arma 3 directory.\n"
         "Afterwards, restart this launcher.[/b]\n\n"
         "[ref=steam://run/107410][color=3572b0]"
         ">> Click here to run the Arma 3 launcher <<[/color][/ref]",
         "\n\nOn Linux there is no registry: the game is looked for in Steam's libraries\n"
         "(steamapps/libraryfolders.vdf). If it is elsewhere, set \"arma_path\"\n"
         "(the Arma 3 folder) in " +
             devmode_file},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case gets its own player folder, so files installed for one case cannot satisfy the
        // next.
        const fs::path place = tmp / ("player" + std::to_string(n++));
        test::FakeLinuxHome home(place / "home");
        const fs::path library = place / "mnt" / "SteamLibrary";
        if (c.missing != Missing::steam) {
            // A native Steam install whose library file lists a library on another mount, where
            // the game is then placed.
            const fs::path root = home.add_steam(test::FakeLinuxHome::Steam::native);
            test::FakeLinuxHome::write_library_file(
                root, test::FakeLinuxHome::nested_library_file(root, {library}));
        }
        if (c.missing != Missing::arma)
            test::FakeLinuxHome::add_arma(library, test::pe_with_version(1, 98, 150, 7));
        if (c.missing != Missing::teamspeak) home.add_teamspeak();

        Arma arma = linux_player(home);
        ui.boxes.clear();

        // With everything present, the Linux lookups pass with no overrides and the version is
        // read from the library's copy.
        if (c.missing == Missing::nothing) {
            LogCapture log;
            EXPECT_TRUE(check(arma));
            EXPECT_TRUE(ui.boxes.empty());
            EXPECT_TRUE(log.contains("Got version: 1.98.150.7"));
            continue;
        }
        if (c.missing == Missing::teamspeak) {
            // The silent pass of every start tells it once; the game's checks pass.
            LogCapture log;
            // On Linux the missing client is optional. The silent pass returns true, the game
            // checks still run, and a closable box is shown once. The verbose check afterwards
            // adds none.
            EXPECT_TRUE(check(arma, false));
            EXPECT_TRUE(log.contains("Got version: 1.98.150.7"));
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].kind, Kind::closable);
            EXPECT_EQ(ui.boxes[0].title, c.title);
            EXPECT_EQ(ui.boxes[0].text, c.part_text + c.linux_hint);
            EXPECT_TRUE(check(arma));
            EXPECT_EQ(ui.boxes.size(), 1u);
            continue;
        }
        // A missing Steam or game still fails with a lasting box: the same text as on Windows,
        // followed by the Linux hint that names devmode.conf.
        EXPECT_FALSE(check(arma));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].kind, Kind::lasting);
        EXPECT_EQ(ui.boxes[0].title, c.title);
        EXPECT_EQ(ui.boxes[0].text, c.part_text + c.linux_hint);
    }
}

// On Linux the troubleshooting box shows what was found below the home, and
// says where to set what was not.
TEST_F(RequirementsTest, OnLinuxTroubleshootingShowsThePlacesFoundBelowTheHome) {
    test::FakeLinuxHome home(tmp / "home");
    // A Flatpak Steam. Its root holds steam.sh, which is reported as the Steam location.
    const fs::path root = home.add_steam(test::FakeLinuxHome::Steam::flatpak);
    const fs::path library = tmp / "mnt" / "SteamLibrary";
    test::FakeLinuxHome::write_library_file(
        root, test::FakeLinuxHome::nested_library_file(root, {library}));
    const fs::path game = test::FakeLinuxHome::add_arma(library);
    const fs::path client = home.add_teamspeak();
    Arma arma = linux_player(home);

    check_requirements_troubleshooting(GameContext{*settings, arma, ui, tracker, teamspeak,
                                                   compiled_launcher_config().launcher_name});
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::string& text = ui.boxes[0].text;
    // Each place is found below the home or the library. The config flag is the home's .ts3client
    // folder.
    for (const std::string& line : std::vector<std::string>{
             "TS executable path: " + (client / "ts3client_runscript.sh").string(),
             "TS addon installer path: " + (client / "package_inst").string(),
             "TS install location: " + client.string(),
             "TS config flag: " + (home.path() / ".ts3client").string(),
             "Arma location: " + game.string(), "Steam location: " + (root / "steam.sh").string()})
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line;
    // With no registry, the hint follows the closing asterisks and names the devmode.conf keys to
    // set where a field cannot be had.
    const std::string hint =
        "\n\nOn Linux there is no registry: where a field says \"Cannot get data\", set its\n"
        "place in " +
        (tmp / "launcher" / "devmode.conf").string() +
        ":\n"
        "ts_install_location, ts_executable, ts_addon_installer, arma_path, steam_executable.";
    EXPECT_TRUE(text.ends_with(std::string(70, '*') + hint)) << text;
}

}  // namespace
}  // namespace veltmark
