/*
 * Tests the Arma class. It finds the game folder from a developer override, the launcher folder,
 * the registry, or Steam library files under a registry-less home, and picks the 32- or 64-bit
 * executable. run_game builds the command line that starts the game directly or through Steam,
 * including under runs_through_proton, and run_arma3_launcher does the same for the game's own
 * launcher. The helpers steam_command, proton_path, arguments_for_log and decode_profile_name are
 * tested on their own. The fixtures build fake folders in a TempDir, an InMemoryRegistry that
 * records every read, and recording programs whose start arguments the tests read back.
 */
#include "game/arma.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <system_error>

#include "game/steam.h"
#include "support/fakes/fake_programs.h"
#include "support/fakes/in_memory_registry.h"
#include "support/fakes/linux_home.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::InMemoryRegistry;
using test::LogCapture;
using test::ProcessNameLock;
using test::RunningCopy;
using test::TempDir;
using test::write_file;
using test::write_recording_program;
using Hive = platform::RegistryHive;
using View = platform::RegistryView;
using Args = std::vector<std::string>;

// Every Arma built here holds a pointer to registry, so the fixture must outlive it.
class ArmaTest : public ::testing::Test {
  protected:
    // overrides become the Devmode. The launcher and documents folders lie inside tmp and exist
    // only once a test writes into them.
    ArmaSources sources(json overrides = json::object(), bool os_64bit = true) const {
        ArmaSources s;
        s.overrides = Devmode(std::move(overrides));
        s.registry = &registry;
        s.launcher_directory = (tmp / "launcher").string();
        s.documents_directory = (tmp / "Documents").string();
        s.os_is_64bit = os_64bit;
        return s;
    }
    // A folder that holds the game as Steam installs it: one spelling, lower case.
    std::string arma_folder(const fs::path& folder) const {
        write_file(folder / "arma3.exe", "MZ");
        return folder.string();
    }
    void registry_points_to(const std::string& folder) {
        // Only the local-machine hive in the 32-bit view gets the entry, so a search that reads
        // other combinations first still ends here.
        registry.set(Hive::local_machine, View::force_32, Arma::REGISTRY_KEY, Arma::REGISTRY_VALUE,
                     folder);
    }
    // Steam in tmp/steam, with a library file listing the given folders.
    std::string steam_with_libraries(const std::vector<fs::path>& libraries) const {
        // For {tmp/lib} this writes a libraryfolders block with the single entry "1" pointing at
        // tmp/lib.
        std::string vdf = "\"libraryfolders\"\n{\n";
        for (size_t i = 0; i < libraries.size(); ++i)
            vdf += "\t\"" + std::to_string(i + 1) + "\"\t\t\"" + libraries[i].string() + "\"\n";
        write_file(tmp / "steam" / "steamapps" / "libraryfolders.vdf", vdf + "}\n");
        // steam.exe itself is never written. Arma finds the library file through the folder of
        // this path, given as the steam_executable override.
        return (tmp / "steam" / "steam.exe").string();
    }

    TempDir tmp;
    InMemoryRegistry registry;
};

TEST_F(ArmaTest, TheLauncherFolderWinsOverTheRegistryAndTheSteamLibraries) {
    const std::string here = arma_folder(tmp / "launcher");
    registry_points_to(arma_folder(tmp / "registry"));
    const std::string steam = steam_with_libraries({tmp / "lib"});
    arma_folder(tmp / "lib" / "steamapps" / "common" / "Arma 3");
    LogCapture log;
    Arma arma(sources({{"steam_executable", steam}}));
    EXPECT_EQ(arma.get_installation_path(), here);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"Arma: Arma3.exe found in launcher directory: " + here});
    // Finding the game next to the launcher ends the search before any registry read.
    EXPECT_TRUE(registry.reads().empty());
}

TEST_F(ArmaTest, TheRegistryComesBeforeTheSteamLibraries) {
    const std::string folder = arma_folder(tmp / "registry");
    registry_points_to(folder);
    const std::string steam = steam_with_libraries({tmp / "lib"});
    arma_folder(tmp / "lib" / "steamapps" / "common" / "Arma 3");
    LogCapture log;
    Arma arma(sources({{"steam_executable", steam}}));
    EXPECT_EQ(arma.get_installation_path(), folder);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"Arma: Could not find Arma3.exe in launcher directory",
                                        "Arma: Arma3.exe found through registry: " + folder}));
    // Both hives and both views were tried, user first.
    EXPECT_EQ(registry.reads().size(), 4u);
}

TEST_F(ArmaTest, ARegistryFolderWithoutTheGameLeadsToTheSteamLibraries) {
    const std::string empty = (tmp / "registry").string();
    fs::create_directories(empty);
    registry_points_to(empty);
    const std::string steam = steam_with_libraries({tmp / "lib1", tmp / "lib2"});
    const std::string folder = arma_folder(tmp / "lib2" / "steamapps" / "common" / "Arma 3");
    // Only error lines are captured, so the later info line about the Steam libraries is left out
    // of this list.
    LogCapture log(spdlog::level::err);
    Arma arma(sources({{"steam_executable", steam}}));
    EXPECT_EQ(arma.get_installation_path(), folder);
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{
            "Arma: Could not find Arma3.exe in launcher directory",
            "Arma: Could not find Arma3.exe at the location pointed by the registry: " + empty}));
    // A second Arma with a default-level capture shows the info line the first capture filtered
    // out.
    LogCapture info;
    Arma again(sources({{"steam_executable", steam}}));
    again.get_installation_path();
    EXPECT_TRUE(info.contains("Arma: Arma3.exe found in Steam libraries: " + folder));
}

TEST_F(ArmaTest, NothingFoundIsArmaNotInstalledAndIsNotRemembered) {
    LogCapture log;
    Arma arma(sources());  // no registry entry, no Steam
    EXPECT_THROW(arma.get_installation_path(), ArmaNotInstalled);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Arma: Could not find Arma3.exe in launcher directory",
                               "Arma: Could not find registry entry for installation path"}));
    // A failed search leaves nothing cached, so the next call searches again.
    EXPECT_FALSE(arma.installation_path_cached());
    // Code catching SoftwareNotInstalled also catches this error.
    static_assert(std::is_base_of_v<SoftwareNotInstalled, ArmaNotInstalled>);

    // The next call searches again, and what it finds is kept for good.
    const std::string folder = arma_folder(tmp / "registry");
    registry_points_to(folder);
    EXPECT_EQ(arma.get_installation_path(), folder);
    // With the executable gone, the cached folder is still returned and the registry is not read
    // again.
    fs::remove(fs::path(folder) / "Arma3.exe");
    const size_t reads = registry.reads().size();
    EXPECT_EQ(arma.get_installation_path(), folder);
    EXPECT_EQ(registry.reads().size(), reads);
    EXPECT_EQ(arma.installation_path_cached(), folder);
}

TEST_F(ArmaTest, TheDeveloperOverrideIsTakenUnchecked) {
    Arma arma(sources({{"arma_path", "/nowhere/Arma 3"}}));
    // The override is returned without checking that the folder or the executable exists.
    EXPECT_EQ(arma.get_installation_path(), "/nowhere/Arma 3");
    EXPECT_TRUE(registry.reads().empty());
}

TEST_F(ArmaTest, AnUnreadableRegistryOrNoSteamFindsNothing) {
    // Access is refused on one key only; with no Steam files on disk, the search still ends in
    // ArmaNotInstalled and not in a registry error.
    registry.fail(Hive::current_user, View::force_64, Arma::REGISTRY_KEY,
                  InMemoryRegistry::ERROR_ACCESS_DENIED);
    Arma denied(sources({{"steam_executable", (tmp / "steam" / "steam.exe").string()}}));
    EXPECT_THROW(denied.get_installation_path(), ArmaNotInstalled);
    ArmaSources none = sources();
    none.registry = &system_registry();  // no registry on this system
    Arma without(none);
    EXPECT_THROW(without.get_installation_path(), ArmaNotInstalled);
}

// Without a registry, the game is found in a library of the Steam folder
// under the player's home, its executable in any letter case.
TEST_F(ArmaTest, WithoutARegistryTheGameIsFoundThroughSteamUnderTheHome) {
    // Both the library key and the executable are spelt in capitals here, so the file and name
    // matching ignore case.
    const fs::path home = tmp / "home";
    const fs::path library = tmp / "mnt" / "SteamLibrary";
    fs::create_directories(home / ".local/share/Steam/steamapps");
    write_file(home / ".local/share/Steam/steamapps/libraryfolders.vdf",
               "\"LibraryFolders\"\n{\n\t\"1\"\t\t\"" + library.string() + "\"\n}\n");
    write_file(library / "steamapps" / "common" / "Arma 3" / "ARMA3.EXE", "MZ");
    ArmaSources none = sources();
    none.registry = &system_registry();
    // home_directory is where the Steam folder under .local/share is looked for.
    none.home_directory = home.string();
    Arma arma(none);
    EXPECT_EQ(arma.get_installation_path(), (library / "steamapps" / "common" / "Arma 3").string());
}

// A second library on another disk holds the game; Steam is in each of its
// places under the home, and its library file in each of its forms.
TEST_F(ArmaTest, WithoutARegistryTheGameIsFoundInASecondLibraryOfEveryKindOfSteam) {
    using Steam = test::FakeLinuxHome::Steam;
    // The space in the path checks that library paths are read whole.
    const fs::path library = tmp / "mnt" / "Games Disk" / "SteamLibrary";
    const fs::path game = test::FakeLinuxHome::add_arma(library);
    const std::vector<std::pair<std::string, std::function<std::string(const fs::path&)>>> files = {
        {"nested, as Steam writes it today",
         [&](const fs::path& root) {
             return "// written by Steam\n\n" +
                    test::FakeLinuxHome::nested_library_file(root, {library});
         }},
        {"old, numbers to paths",
         [&](const fs::path&) {
             return "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1561832478\"\n"
                    "\t\"ContentStatsID\"\t\t\"-5281336289052497012\"\n\n"
                    "\t\"1\"\t\t\"" +
                    library.string() + "\"\n}\n";
         }},
    };
    // A fresh home for each of the 3 × 2 = 6 combinations keeps one Steam install from leaking
    // into the next.
    int n = 0;
    for (Steam kind : {Steam::link, Steam::native, Steam::flatpak}) {
        for (const auto& [form, file] : files) {
            SCOPED_TRACE(form + ", Steam kind " + std::to_string(static_cast<int>(kind)));
            test::FakeLinuxHome home(tmp / ("home" + std::to_string(n++)));
            const fs::path root = home.add_steam(kind);
            test::FakeLinuxHome::write_library_file(root, file(root));
            ArmaSources none = sources();
            none.registry = &system_registry();
            none.home_directory = home.str();
            Arma arma(none);
            // The capture starts after construction, so the library and found lines come from
            // get_installation_path itself.
            LogCapture log;
            EXPECT_EQ(arma.get_installation_path(), game.string());
            EXPECT_TRUE(log.contains("Steam: Adding library: " + library.string()));
            EXPECT_TRUE(log.contains("Arma: Arma3.exe found in Steam libraries: " + game.string()));
        }
    }
}

TEST_F(ArmaTest, TheExecutableFollowsTheForceFlagsThenTheSystem) {
    struct Case {
        bool os_64bit, force_32bit, force_64bit;
        std::string expected;
    };
    // When both flags are set, force_64bit wins. force_32bit alone picks the 32-bit program, and
    // with neither set the system decides.
    const std::vector<Case> cases = {
        {true, false, false, "arma3_x64.exe"}, {false, false, false, "arma3.exe"},
        {true, true, false, "arma3.exe"},      {false, false, true, "arma3_x64.exe"},
        {true, true, true, "arma3_x64.exe"},   {false, true, true, "arma3_x64.exe"},
    };
    for (const auto& c : cases) {
        Arma arma(sources(json::object(), c.os_64bit));
        EXPECT_EQ(arma.get_executable(c.force_32bit, c.force_64bit), c.expected)
            << c.os_64bit << c.force_32bit << c.force_64bit;
    }
    // Names of either case style count as 64-bit; an empty name does not.
    for (const auto& [name, expected] : std::vector<std::pair<std::string, bool>>{{"x86_64", true},
                                                                                  {"aarch64", true},
                                                                                  {"AMD64", true},
                                                                                  {"ARM64", true},
                                                                                  {"x86", false},
                                                                                  {"i686", false},
                                                                                  {"", false}})
        EXPECT_EQ(is_64bit_architecture(name), expected) << name;
}

// The game's folder and Steam as scripts that record how they were started.
class GameCommandTest : public ArmaTest {
  protected:
    void SetUp() override {
        // The game folder also holds recording copies of the BattlEye program and both
        // executables.
        game = arma_folder(tmp / "Arma 3");
        for (const char* name : {Arma::BATTLEYE_EXE, Arma::EXE_32, Arma::EXE_64})
            write_recording_program(fs::path(game) / name);
        steam = (tmp / "Steam" / "steam.exe").string();
        write_recording_program(steam);
    }
    Arma make_arma(bool os_64bit = true) {
        // arma_path skips the folder search, and steam_executable gives the program started when
        // Steam is needed.
        return Arma(sources({{"arma_path", game}, {"steam_executable", steam}}, os_64bit));
    }
    // Starts the game, waits for the fake to end, and gives what it recorded.
    Args started(Arma& arma, const GameCommand& command) {
        // An empty result means nothing was started; the test fails then and gives back no
        // arguments.
        auto process = arma.run_game(command);
        EXPECT_TRUE(process);
        if (!process) return {};
        EXPECT_EQ(process->wait(), 0);
        for (const auto& program : {fs::path(steam), fs::path(game) / Arma::BATTLEYE_EXE,
                                    fs::path(game) / Arma::EXE_32, fs::path(game) / Arma::EXE_64}) {
            // Steam is checked first. The record read is deleted, so a later call in the same test
            // cannot read it again.
            if (fs::exists(test::record_of(program))) {
                auto args = test::wait_for_record(program);
                fs::remove(test::record_of(program));
                return *args;
            }
        }
        ADD_FAILURE() << "no program was started";
        return {};
    }
    std::string in_game(const std::string& name) const { return (fs::path(game) / name).string(); }

    ProcessNameLock lock;
    std::string game;
    std::string steam;
};

TEST_F(GameCommandTest, WithSteamRunningAndBattlEyeTheGameStartsThroughItsBattlEyeProgram) {
    // A copy of a program named Steam.exe makes Steam look running, so the game starts without
    // going through Steam.
    RunningCopy steam_process(tmp / "bin", "Steam.exe");
    Arma arma = make_arma();
    GameCommand command;
    command.mod_list = {"/mods/@ace", "/mods/@cba_a3"};
    command.ip = "192.0.2.10";
    command.port = "2302";
    command.password = "secret";
    LogCapture log;
    // The default 64-bit system puts the 64-bit executable after -exe, and mods are joined with
    // semicolons into a single argument.
    EXPECT_EQ(started(arma, command),
              (Args{in_game("arma3battleye.exe"), "2", "1", "0", "-exe", "arma3_x64.exe",
                    "-nosplash", "-skipIntro", "-mod=/mods/@ace;/mods/@cba_a3",
                    "-connect=192.0.2.10", "-port=2302", "-password=secret"}));
    // The password's value stays out of the log.
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "Arma: Running Arma: [" + in_game("arma3battleye.exe") +
                               ", 2, 1, 0, -exe, arma3_x64.exe, -nosplash, -skipIntro, "
                               "-mod=/mods/@ace;/mods/@cba_a3, -connect=192.0.2.10, -port=2302, "
                               "-password=]"});
    EXPECT_FALSE(log.contains("secret"));
}

TEST_F(GameCommandTest, ProgramsSpeltInAnotherCaseAreStartedByTheirSpellingOnDisk) {
    RunningCopy steam_process(tmp / "bin", "Steam.exe");
    for (const char* name : {Arma::BATTLEYE_EXE, Arma::EXE_32, Arma::EXE_64})
        fs::remove(fs::path(game) / name);
    const fs::path upper = fs::path(game) / "ARMA3BATTLEYE.EXE";
    write_recording_program(upper);
    write_file(fs::path(game) / "Arma3.EXE", "MZ");
    Arma arma = make_arma();
    EXPECT_EQ(arma.get_installation_path(), game);
    auto process = arma.run_game(GameCommand{});
    ASSERT_TRUE(process);
    EXPECT_EQ(process->wait(), 0);
    auto args = test::wait_for_record(upper);
    ASSERT_TRUE(args);
    // The program started is the file as spelt on disk, not the name the code asks for.
    EXPECT_EQ(args->front(), upper.string());
}

TEST_F(GameCommandTest, WithSteamRunningAndNoBattlEyeTheGameItselfStarts) {
    RunningCopy steam_process(tmp / "bin", "Steam.exe");
    struct Case {
        bool os_64bit, force_32bit, force_64bit;
        std::string program;
    };
    // With BattlEye off, the program follows the same rules as get_executable, and custom
    // arguments come after -nosplash and -skipIntro.
    for (const Case& c : std::vector<Case>{{true, false, false, "arma3_x64.exe"},
                                           {false, false, false, "arma3.exe"},
                                           {true, true, false, "arma3.exe"},
                                           {true, true, true, "arma3_x64.exe"}}) {
        Arma arma = make_arma(c.os_64bit);
        GameCommand command;
        command.battleye = false;
        command.force_32bit = c.force_32bit;
        command.force_64bit = c.force_64bit;
        command.custom_args = {"-win32", "-noPause"};
        EXPECT_EQ(started(arma, command),
                  (Args{in_game(c.program), "-nosplash", "-skipIntro", "-win32", "-noPause"}))
            << c.program;
    }
}

// Without a RunningCopy, Steam looks not running, so every start goes through the Steam program.
TEST_F(GameCommandTest, WithoutSteamRunningSteamStartsTheGame) {
    struct Case {
        bool battleye, force_32bit;
        Args expected;
    };
    // The first case sets force_32bit, yet the Steam command names no executable; only BattlEye
    // adds -usebe.
    const std::vector<Case> cases = {
        {true,
         true,
         {steam, "-applaunch", "107410", "-nolauncher", "-usebe", "-nosplash", "-skipIntro",
          "-mod=/m/@a", "-connect=host", "-port=2302"}},
        {false,
         false,
         {steam, "-applaunch", "107410", "-nolauncher", "-nosplash", "-skipIntro", "-mod=/m/@a",
          "-connect=host", "-port=2302"}},
    };
    for (const auto& c : cases) {
        Arma arma = make_arma();
        GameCommand command;
        command.battleye = c.battleye;
        command.force_32bit = c.force_32bit;
        command.mod_list = {"/m/@a"};
        command.ip = "host";
        command.port = "2302";
        EXPECT_EQ(started(arma, command), c.expected);
    }
    // Steam need not be able to find the game.
    Arma no_game(sources({{"steam_executable", steam}}));
    // No arma_path and no registry entry, yet Steam still starts, and the default GameCommand has
    // BattlEye on, which gives -usebe.
    EXPECT_EQ(started(no_game, GameCommand{}), (Args{steam, "-applaunch", "107410", "-nolauncher",
                                                     "-usebe", "-nosplash", "-skipIntro"}));
}

// Under Proton the game always starts through Steam (even with Steam running)
// and is handed its mods and mission as the paths it sees.
TEST_F(GameCommandTest, UnderProtonSteamStartsTheGameWithPathsTheGameSees) {
    // Steam is running, but runs_through_proton still routes the start through the Steam program.
    test::RunningCopy steam_running(tmp / "running", "Steam.exe");
    ArmaSources proton = sources({{"arma_path", game}, {"steam_executable", steam}});
    proton.runs_through_proton = true;
    Arma arma(proton);
    GameCommand command;
    command.battleye = true;
    command.mod_list = {"/home/player/VeltmarkMods/@cba", "/mnt/games/Mods/@ace 3"};
    command.ip = "192.0.2.10";
    command.port = "2302";
    command.password = "s3cret";
    // proton_path turns each mod path into a Z: drive path with backslashes; a space stays within
    // its single argument.
    EXPECT_EQ(
        started(arma, command),
        (Args{steam, "-applaunch", "107410", "-nolauncher", "-usebe", "-nosplash", "-skipIntro",
              "-mod=Z:\\home\\player\\VeltmarkMods\\@cba;Z:\\mnt\\games\\Mods\\@ace 3",
              "-connect=192.0.2.10", "-port=2302", "-password=s3cret"}));
    // The command is reset so the mission case carries no mods or server left over from the last
    // start.
    command = GameCommand{};
    command.battleye = false;
    command.mission_file = "/missions/test.Altis/mission.sqm";
    EXPECT_EQ(started(arma, command),
              (Args{steam, "-applaunch", "107410", "-nolauncher", "-nosplash", "-skipIntro",
                    "Z:\\missions\\test.Altis\\mission.sqm"}));
}

TEST(SteamCommand, TheFlatpaksSteamStartsThroughFlatpak) {
    // A Steam path inside the flatpak's .var/app folder is started as flatpak run with that
    // application id; any other path is run as it is.
    EXPECT_EQ(steam_command("/home/p/.var/app/com.valvesoftware.Steam/.local/share/Steam/steam.sh"),
              (std::vector<std::string>{"flatpak", "run", "com.valvesoftware.Steam"}));
    EXPECT_EQ(steam_command("/home/p/.local/share/Steam/steam.sh"),
              (std::vector<std::string>{"/home/p/.local/share/Steam/steam.sh"}));
    // For example, "/a b/c" becomes "Z:\a b\c": Z: is put in front and each slash is turned into a
    // backslash.
    EXPECT_EQ(proton_path("/a b/c"), "Z:\\a b\\c");
}

TEST_F(GameCommandTest, AMissionFileDropsTheConnectionButNotPortOrPasswordAndComesLast) {
    Arma arma = make_arma();
    GameCommand command;
    command.battleye = false;
    command.ip = "192.0.2.10";
    command.port = "2302";
    command.password = "pw";
    command.custom_args = {"-window"};
    command.mission_file = "/missions/test.Altis/mission.sqm";
    LogCapture log;
    // The mission file goes after the custom arguments, -connect is dropped, and port and password
    // stay.
    EXPECT_EQ(started(arma, command),
              (Args{steam, "-applaunch", "107410", "-nolauncher", "-nosplash", "-skipIntro",
                    "-port=2302", "-password=pw", "-window", "/missions/test.Altis/mission.sqm"}));
    EXPECT_TRUE(log.contains("Arma: Mission file parameter present. Not connecting to server!"));
}

TEST_F(GameCommandTest, NoServerNoModsGivesNoServerArguments) {
    Arma arma = make_arma();
    GameCommand command;
    command.battleye = false;
    // With no mods and no server, the command holds only the fixed start arguments.
    EXPECT_EQ(started(arma, command),
              (Args{steam, "-applaunch", "107410", "-nolauncher", "-nosplash", "-skipIntro"}));
}

TEST_F(GameCommandTest, MissingProgramsFailTheirOwnWay) {
    // Steam not running and not found.
    Arma no_steam(sources({{"arma_path", game}}));
    // Steam is neither running nor given, so the failure is SteamNotInstalled even though the game
    // folder is known.
    EXPECT_THROW(no_steam.run_game(GameCommand{}), SteamNotInstalled);

    RunningCopy steam_process(tmp / "bin", "Steam.exe");
    Arma no_game(sources());
    // With Steam running but no game folder found, the failure is ArmaNotInstalled.
    EXPECT_THROW(no_game.run_game(GameCommand{}), ArmaNotInstalled);

    fs::remove(in_game(Arma::BATTLEYE_EXE));
    Arma arma = make_arma();
    LogCapture log;
    try {
        arma.run_game(GameCommand{});
        ADD_FAILURE() << "started without its program";
    } catch (const std::system_error& e) {
        // A missing BattlEye program surfaces as the start's own system_error with ENOENT, after
        // it is logged.
        EXPECT_EQ(e.code().value(), ENOENT);
    }
    EXPECT_TRUE(log.contains("Arma: Error while launching arma: " +
                             std::generic_category().message(ENOENT)));
}

TEST_F(GameCommandTest, TheGamesOwnLauncherStartsThroughSteam) {
    Arma arma = make_arma();
    LogCapture log;
    auto process = arma.run_arma3_launcher();
    ASSERT_TRUE(process);
    process->wait();
    // The game's launcher is started through Steam with the id alone and no game arguments.
    EXPECT_EQ(*test::wait_for_record(steam), (Args{steam, "-applaunch", "107410"}));
    EXPECT_TRUE(log.contains("Arma: game args: [" + steam + ", -applaunch, 107410]"));
    Arma no_steam(sources());
    // Without a Steam program, this start fails the same way as run_game.
    EXPECT_THROW(no_steam.run_arma3_launcher(), SteamNotInstalled);
}

TEST(ArgumentsForLog, LeavesOutEveryPasswordValue) {
    // Each argument starting with -password= loses its value, spaces included, and the arguments
    // are joined with ", ".
    EXPECT_EQ(arguments_for_log({"a.exe", "-password=x y", "-port=1", "-password="}),
              "a.exe, -password=, -port=1, -password=");
    EXPECT_EQ(arguments_for_log({}), "");
}

TEST(DecodeProfileName, PercentDecodesLatin1BytesAsUtf8) {
    struct Case {
        std::string folder;
        std::optional<std::string> name;
    };
    // Percent escapes decode with hex digits in either case, and a broken escape is kept as
    // literal text. The result is nullopt when the decoded bytes are not UTF-8, or when the name
    // holds a character outside Latin-1.
    const std::vector<Case> cases = {
        {"Player", "Player"},     {"J%c3%b6rg%20M%C3%BCller", "Jörg Müller"},
        {"100%25", "100%"},       {"50%", "50%"},
        {"%zz", "%zz"},           {"%E2%82%AC", "€"},
        {"Bad%FF", std::nullopt},  // not UTF-8 once decoded
        {"Jörg", std::nullopt},    // a Latin-1 character alone is no UTF-8
        {"€uro", std::nullopt},    // not a Latin-1 character at all
    };
    for (const auto& c : cases) EXPECT_EQ(decode_profile_name(c.folder), c.name) << c.folder;
}

TEST_F(ArmaTest, PlayerProfilesAreTheDecodedSubfolderNames) {
    Arma arma(sources());
    // A missing profiles folder gives an empty list, not an error.
    EXPECT_TRUE(arma.get_player_profiles().empty());  // no profiles folder

    const fs::path profiles = tmp / "Documents" / "Arma 3 - Other Profiles";
    for (const char* name : {"Player", "J%c3%b6rg", "Bad%FF", "Raw\xF6"})
        fs::create_directories(profiles / name);
    // A plain file in the profiles folder is not a profile and is skipped.
    write_file(profiles / "notes.txt", "not a profile");
    LogCapture log;
    EXPECT_EQ(arma.get_player_profiles(), (std::vector<std::string>{"Jörg", "Player"}));
    EXPECT_TRUE(log.contains("Arma: get_player_profiles: Error when converting 'Bad%FF'"));
    // Names that do not decode are logged and left out; a raw byte appears in the log as a \x
    // escape.
    EXPECT_TRUE(log.contains("Arma: get_player_profiles: Error when converting 'Raw\\xf6'"));
}

}  // namespace
}  // namespace veltmark
