/*
 * Checks that run_the_game starts the companion programs (TeamSpeak, head trackers) and then the
 * game, either through Steam or through the game's own executable, with the expected command line.
 * The fixture builds a temporary game folder and a Steam in which each program is a recording
 * program, so a test can read back the arguments it was started with. TeamSpeak is swapped for a
 * lambda that stores each address list it receives. Each test changes settings or Arma overrides,
 * calls play, and then compares the recorded arguments, the UI boxes, the log lines and the
 * tracker state.
 */
#include "game/run_the_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "config/launcher_configuration.h"
#include "support/fakes/fake_programs.h"
#include "support/fakes/in_memory_registry.h"
#include "support/fakes/linux_home.h"
#include "support/fakes/recording_game_ui.h"
#include "support/fakes/test_settings.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::InMemoryRegistry;
using test::LogCapture;
using test::ProcessNameLock;
using test::RecordingGameUi;
using test::RunningCopy;
using test::TempDir;
using Args = std::vector<std::string>;
using Kind = RecordingGameUi::Kind;

// A game folder and Steam whose programs record their arguments, real
// settings, and TeamSpeak as a function that records its addresses.
class RunTheGameTest : public ::testing::Test {
  protected:
    // The BattlEye, 32-bit and 64-bit programs are all recording programs, so whichever one the
    // launch picks leaves a record. Head trackers are switched off so that tests not about them
    // start none of them and log no attempts.
    void SetUp() override {
        test::write_file(game / "Arma3.exe", "MZ");
        for (const char* name : {Arma::BATTLEYE_EXE, Arma::EXE_32, Arma::EXE_64})
            test::write_recording_program(game / name);
        test::write_recording_program(steam);
        // Every expected -mod path is built under tmp/mods because of this setting.
        settings->set("launcher_moddir", (tmp / "mods").string());
        for (const char* key : {"run_facetracknoir", "run_trackir", "run_opentrack"})
            settings->set(key, false);
        // Each call appends one entry holding its address list, so tests can count calls and see
        // which addresses were passed in which order.
        teamspeak.run_and_connect = [this](const std::vector<std::string>& addresses,
                                           const ErrorReport&) { ts_calls.push_back(addresses); };
    }
    // Overrides pass through Devmode, so a test can point at missing or moved installs. The
    // in-memory registry keeps the host's registry out of the lookup.
    Arma make_arma(json overrides) {
        ArmaSources s;
        s.overrides = Devmode(std::move(overrides));
        s.registry = &registry;
        s.launcher_directory = (tmp / "launcher").string();
        s.os_is_64bit = true;
        return Arma(std::move(s));
    }
    // Tests remove or replace these keys to simulate a missing Steam, a missing game or a moved
    // Steam.
    json installed() const {
        return {{"arma_path", game.string()}, {"steam_executable", steam.string()}};
    }
    // battleye defaults to true, which starts the game through Steam with -usebe. The 32-bit test
    // passes false, and the game's own executable is then started directly.
    void play(Arma& arma, const std::vector<std::string>& mods, std::optional<std::string> ip,
              json port, std::optional<std::string> password, json ts, bool battleye = true) {
        run_the_game(GameContext{*settings, arma, ui, tracker, teamspeak,
                                 compiled_launcher_config().launcher_name},
                     mods, ip, port, password, ts, battleye);
    }

    ProcessNameLock lock;
    TempDir tmp;
    fs::path game = tmp / "Arma 3";
    fs::path steam = tmp / "Steam" / "steam.exe";
    test::TestSettings settings;
    InMemoryRegistry registry;
    RecordingGameUi ui;
    ArmaTracker tracker;
    TeamspeakHooks teamspeak;
    // One element per run_and_connect call, so a passed null or failed parse shows up as no
    // growth.
    std::vector<std::vector<std::string>> ts_calls;
};

TEST_F(RunTheGameTest, StartsTeamSpeakAndTheGameWithTheModFoldersAndTheServer) {
    Arma arma = make_arma(installed());
    // This setting should add -noSound, which comes last in the expected arguments.
    settings->set("arma_noSound", true);  // "No sound" in the preferences
    LogCapture log;
    // The port is passed as a JSON number here, while the mission-file test passes it as text.
    // Both should produce -port=2302.
    play(arma, {"@cba_a3", "@ace"}, "192.0.2.10", 2302, "secret", "ts.example.org:9987");
    // The mods are joined with ';' in the order given, and each one resolves under
    // launcher_moddir.
    EXPECT_EQ(
        *test::wait_for_record(steam),
        (Args{
            steam.string(), "-applaunch", "107410", "-nolauncher", "-usebe", "-nosplash",
            "-skipIntro",
            "-mod=" + (tmp / "mods" / "@cba_a3").string() + ";" + (tmp / "mods" / "@ace").string(),
            "-connect=192.0.2.10", "-port=2302", "-password=secret", "-noPause", "-noSound"}));
    EXPECT_EQ(ts_calls, std::vector<std::vector<std::string>>{{"ts.example.org:9987"}});
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(log.contains("Third party: Running the game"));
    // The password reaches the command line but must never appear in the log.
    EXPECT_FALSE(log.contains("secret"));
    // Launched: the game may be running until its process has come and gone.
    EXPECT_TRUE(tracker.arma_may_be_running());
}

// On Linux nothing is set by hand: Steam is the one under the home, the game
// is in its library, and Steam (or the Flatpak's launcher, found on PATH)
// gets the whole command line with the paths the game sees under Proton.
TEST_F(RunTheGameTest, OnLinuxTheSteamUnderTheHomeStartsTheGameWithTheWholeCommandLine) {
    using Steam = test::FakeLinuxHome::Steam;
    const fs::path bin = tmp / "bin";
    const fs::path flatpak = bin / "flatpak";
    test::write_recording_program(flatpak);
    // The fake flatpak's folder comes first on PATH, so the Flatpak round finds that flatpak
    // rather than a system one.
    test::ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
    // opentrack's Linux build starts beside the game.
    settings->set("run_opentrack", true);
    const fs::path opentrack = tmp / "tools" / "opentrack";
    test::write_recording_program(opentrack);
    const fs::path moddir = tmp / "Veltmark Mods";
    settings->set("launcher_moddir", moddir.string());
    // Turns a Linux path into the form the game sees under Proton, for example /tmp/x/@ace becomes
    // Z:\tmp\x\@ace.
    const auto z = [](const fs::path& p) {
        std::string text = "Z:" + p.string();
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    };
    // Both Steam kinds must receive this same tail. "pass word" stays one argument despite its
    // space.
    const Args game_args = {"-applaunch",
                            "107410",
                            "-nolauncher",
                            "-usebe",
                            "-nosplash",
                            "-skipIntro",
                            "-mod=" + z(moddir / "@cba_a3") + ";" + z(moddir / "@ace"),
                            "-connect=192.0.2.10",
                            "-port=2302",
                            "-password=pass word",
                            "-noPause"};
    // n gives each round its own home and library (home0 with library1, then home1 with library2),
    // so the rounds cannot see each other's Steam.
    int n = 0;
    for (Steam kind : {Steam::native, Steam::flatpak}) {
        test::FakeLinuxHome home(tmp / ("home" + std::to_string(n++)));
        const fs::path root = home.add_steam(kind);
        const fs::path library = tmp / ("library" + std::to_string(n));
        test::FakeLinuxHome::write_library_file(
            root, test::FakeLinuxHome::nested_library_file(root, {library}));
        test::FakeLinuxHome::add_arma(library);
        ArmaSources s;
        s.registry = &system_registry();
        s.launcher_directory = (tmp / "launcher").string();
        s.home_directory = home.str();
        s.runs_through_proton = true;
        // Opentrack is looked up on this search path, which is why its record is expected in both
        // rounds.
        s.program_search.path = opentrack.parent_path().string();
        Arma arma(std::move(s));
        play(arma, {"@cba_a3", "@ace"}, "192.0.2.10", 2302, "pass word", nullptr);
        // Native Steam gets the arguments through steam.sh under the Steam root. Flatpak Steam
        // goes through "flatpak run com.valvesoftware.Steam", and steam.sh must then not run.
        if (kind == Steam::native) {
            Args expected = {(root / "steam.sh").string()};
            expected.insert(expected.end(), game_args.begin(), game_args.end());
            EXPECT_EQ(*test::wait_for_record(root / "steam.sh"), expected);
        } else {
            auto recorded = test::wait_for_record(flatpak);
            ASSERT_TRUE(recorded);
            Args expected = {recorded->front(), "run", "com.valvesoftware.Steam"};
            expected.insert(expected.end(), game_args.begin(), game_args.end());
            EXPECT_EQ(*recorded, expected);
            EXPECT_EQ(fs::path(recorded->front()).filename(), "flatpak");
            EXPECT_FALSE(fs::exists(test::record_of(root / "steam.sh")));
        }
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_EQ(*test::wait_for_record(opentrack), Args{opentrack.string()});
        // Removing the record makes the next round wait for a fresh start instead of reading this
        // one.
        fs::remove(test::record_of(opentrack));
    }
}

// Uses the real teamspeak_hooks with an executable override. Only the first address becomes the
// ts3server link, even though two are given.
TEST_F(RunTheGameTest, TheTeamSpeakClientGetsTheLinkOfTheFirstAddress) {
    const fs::path client = tmp / "TS3" / "ts3client_win64.exe";
    test::write_recording_program(client);
    teamspeak::Environment environment;
    environment.registry = &registry;
    environment.executable_override = client.string();
    // Port 1 has no client listening, so the client is started with the link.
    environment.clientquery_port = 1;  // no client to ask: it is started with the link
    teamspeak = teamspeak_hooks(environment);
    Arma arma = make_arma(installed());
    play(arma, {}, std::nullopt, nullptr, std::nullopt,
         json::array({"192.0.2.10:9987", "192.0.2.11"}));
    EXPECT_EQ(*test::wait_for_record(client),
              (Args{client.string(), "ts3server://192.0.2.10:9987"}));
    EXPECT_TRUE(test::wait_for_record(steam));
}

TEST_F(RunTheGameTest, TheSettingsChooseThe32BitGameWhenSteamRuns) {
    // With Steam running and BattlEye off, the game executable is started directly rather than
    // through Steam.
    RunningCopy steam_process(tmp / "bin", "Steam.exe");
    settings->set("arma_win32", true);
    settings->set("arma_noPause", false);
    // The additional parameters are split like a shell would split them: the quoted part stays one
    // argument and its quotes are removed.
    settings->set("arma_additionalParameters", "-world=empty \"-profiles=C:/My Profiles\"");
    Arma arma = make_arma(installed());
    // arma_win32 selects arma3.exe and adds -win32. Setting noPause to false drops -noPause.
    play(arma, {}, std::nullopt, nullptr, std::nullopt, json::array({"a:1", "b:2"}), false);
    EXPECT_EQ(*test::wait_for_record(game / "arma3.exe"),
              (Args{(game / "arma3.exe").string(), "-nosplash", "-skipIntro", "-win32",
                    "-world=empty", "-profiles=C:/My Profiles"}));
    EXPECT_EQ(ts_calls, (std::vector<std::vector<std::string>>{{"a:1", "b:2"}}));

    // With both switches both are passed and the 64-bit game starts.
    settings->set("arma_win64", true);
    // With both switches, -win64 comes before -win32 and arma3_x64.exe starts. The null TeamSpeak
    // value means no new call.
    play(arma, {}, std::nullopt, nullptr, std::nullopt, nullptr, false);
    EXPECT_EQ(*test::wait_for_record(game / "arma3_x64.exe"),
              (Args{(game / "arma3_x64.exe").string(), "-nosplash", "-skipIntro", "-win64",
                    "-win32", "-world=empty", "-profiles=C:/My Profiles"}));
    EXPECT_EQ(ts_calls.size(), 1u);  // no addresses, no TeamSpeak
}

TEST_F(RunTheGameTest, AMissionFileReplacesTheConnection) {
    const fs::path mission = tmp / "missions" / "co10.Altis" / "mission.sqm";
    test::write_file(mission, "version=53;");
    settings->set("arma_mission_file", mission.string());
    settings->set("arma_mission_file_enabled", true);
    Arma arma = make_arma(installed());
    // When the mission file is enabled, -connect is dropped but the port and password stay, and
    // the mission path is added last.
    play(arma, {"@a"}, "192.0.2.10", "2302", "pw", nullptr);
    EXPECT_EQ(*test::wait_for_record(steam),
              (Args{steam.string(), "-applaunch", "107410", "-nolauncher", "-usebe", "-nosplash",
                    "-skipIntro", "-mod=" + (tmp / "mods" / "@a").string(), "-port=2302",
                    "-password=pw", "-noPause", mission.string()}));
}

TEST_F(RunTheGameTest, TheDeveloperOverrideKeepsTeamSpeakClosed) {
    json overrides = installed();
    // This override wins over any TeamSpeak address, and the game still starts.
    overrides["ts_run_on_start"] = false;
    Arma arma = make_arma(overrides);
    LogCapture log;
    play(arma, {}, std::nullopt, nullptr, std::nullopt, "ts.example.org");
    EXPECT_TRUE(ts_calls.empty());
    EXPECT_TRUE(log.contains("Third party: Not running teamspeak because of devmode settings."));
    EXPECT_TRUE(test::wait_for_record(steam));
}

// The trackers are tried in the order FaceTrackNoIR, TrackIR, Opentrack, and the game comes after
// all of them.
TEST_F(RunTheGameTest, HeadTrackersInTheirOrderThenTheGame) {
    for (const char* key : {"run_facetracknoir", "run_trackir", "run_opentrack"})
        settings->set(key, true);
    const fs::path trackir = tmp / "TrackIR5" / "TrackIR5.exe";
    test::write_recording_program(trackir);
    json overrides = installed();
    overrides["trackir_path"] = trackir.string();
    Arma arma = make_arma(overrides);
    LogCapture log;
    play(arma, {}, std::nullopt, nullptr, std::nullopt, nullptr);
    std::vector<std::string> lines;
    // Lines starting with "Arma:" are removed so that only the companion and launch lines are
    // compared.
    for (const auto& line : log.lines())
        if (!line.starts_with("Arma:")) lines.push_back(line);
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "Third party: Trying to run FaceTrackNoIR...",
            "FaceTrackNoIR: No FaceTrackNoIR installation found.",
            "Third party: Trying to run TrackIR...", "TrackIR: Running file: " + trackir.string(),
            "Third party: Trying to run Opentrack...",
            "Opentrack: No Opentrack installation found.", "Third party: Running the game"}));
    EXPECT_EQ(*test::wait_for_record(trackir), Args{trackir.string()});
    EXPECT_TRUE(test::wait_for_record(steam));
}

// A TeamSpeak exception and an Opentrack path that does not exist are each only logged: no box is
// shown and Steam still starts.
TEST_F(RunTheGameTest, ACompanionThatCannotStartDoesNotStopTheGame) {
    settings->set("run_opentrack", true);
    json overrides = installed();
    overrides["opentrack_path"] = (tmp / "nowhere" / "opentrack.exe").string();
    Arma arma = make_arma(overrides);
    teamspeak.run_and_connect = [](const std::vector<std::string>&, const ErrorReport&) {
        throw std::runtime_error("client gone");
    };
    LogCapture log;
    play(arma, {}, std::nullopt, nullptr, std::nullopt, "ts.example.org");
    EXPECT_TRUE(log.contains("Third party: Could not run TeamSpeak: client gone"));
    EXPECT_TRUE(log.contains("Third party: Could not run Opentrack: "));
    EXPECT_TRUE(test::wait_for_record(steam));
    EXPECT_TRUE(ui.boxes.empty());
}

// What the companions' start reports for the player reaches the window's
// critical box, and the game still starts.
TEST_F(RunTheGameTest, ACompanionsBoxIsShownByTheWindow) {
    Arma arma = make_arma(installed());
    // The report callback raises the detection box. The thrown elevation error raises a second
    // critical box that names the program path.
    teamspeak.run_and_connect = [](const std::vector<std::string>&, const ErrorReport& report) {
        report(ClientQueryApiKeyMissing());
        throw ElevationDeclinedError("/opt/TeamSpeak/ts3client_win64.exe");
    };
    play(arma, {}, std::nullopt, nullptr, std::nullopt, "ts.example.org");
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].kind, Kind::critical);
    EXPECT_EQ(ui.boxes[0].title, "Teamspeak detection error!");
    EXPECT_EQ(ui.boxes[0].text, ClientQueryApiKeyMissing().text());
    EXPECT_EQ(ui.boxes[1].kind, Kind::critical);
    EXPECT_EQ(ui.boxes[1].title, "Error!");
    EXPECT_NE(ui.boxes[1].text.find("/opt/TeamSpeak/ts3client_win64.exe"), std::string::npos);
    EXPECT_TRUE(test::wait_for_record(steam));
}

// Each case uses a fresh tracker, so every arma_may_be_running check reflects only that case's
// launch.
TEST_F(RunTheGameTest, AFailedStartIsShownAndStillCountsAsALaunch) {
    struct Case {
        json overrides;
        bool steam_running;
        std::string title;
        std::string text;
    };
    // The cases are: nothing installed; Steam set but no game; a game folder without the BattlEye
    // program; and a Steam path that no longer exists. The last two report ENOENT for the program
    // that was tried.
    const std::vector<Case> cases = {
        {json::object(), false, "Steam not installed!", "Steam does not seem to be installed."},
        {{{"steam_executable", steam.string()}},
         true,
         "Arma not installed!",
         "Arma 3 does not seem to be installed."},
        // The failed start names the program it tried: the game's, or a Steam
        // moved away after the launcher started.
        {{{"arma_path", (tmp / "empty").string()}},
         true,
         "Error while launching Arma 3!",
         "Error while launching Arma 3:\nCould not run " +
             (tmp / "empty" / Arma::BATTLEYE_EXE).string() + ": " +
             std::generic_category().message(ENOENT) + "."},
        {{{"steam_executable", (tmp / "gone" / "steam.sh").string()}},
         false,
         "Error while launching Arma 3!",
         "Error while launching Arma 3:\nCould not run " + (tmp / "gone" / "steam.sh").string() +
             ": " + std::generic_category().message(ENOENT) + "."},
    };
    for (const auto& c : cases) {
        ui.boxes.clear();
        ArmaTracker fresh;
        std::optional<RunningCopy> steam_process;
        // The Steam process runs only where the case needs it, and it is removed again at the end
        // of each iteration.
        if (c.steam_running) steam_process.emplace(tmp / "bin", "Steam.exe");
        Arma arma = make_arma(c.overrides);
        run_the_game(GameContext{*settings, arma, ui, fresh, teamspeak,
                                 compiled_launcher_config().launcher_name},
                     {}, std::nullopt, nullptr, std::nullopt, "ts.example.org");
        // Failures raise one queued box, not a critical one. The tracker still counts the attempt
        // as a launch.
        ASSERT_EQ(ui.boxes.size(), 1u) << c.title;
        EXPECT_EQ(ui.boxes[0].kind, Kind::queued);
        EXPECT_EQ(ui.boxes[0].title, c.title);
        EXPECT_EQ(ui.boxes[0].text, c.text);
        EXPECT_TRUE(fresh.arma_may_be_running()) << c.title;
    }
    // TeamSpeak was asked every time: nothing is undone.
    EXPECT_EQ(ts_calls.size(), cases.size());
}

TEST_F(RunTheGameTest, BadAdditionalParametersStartNothing) {
    // The unclosed quote makes parsing fail before anything starts, including TeamSpeak.
    settings->set("arma_additionalParameters", "-name=\"Jörg");
    Arma arma = make_arma(installed());
    play(arma, {}, std::nullopt, nullptr, std::nullopt, "ts.example.org");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "Error while launching Arma 3!");
    EXPECT_EQ(ui.boxes[0].text, "Error while launching Arma 3:\nNo closing quotation: \".");
    EXPECT_TRUE(ts_calls.empty());
    // A short wait is enough to show that Steam never left a record.
    EXPECT_FALSE(test::wait_for_record(steam, std::chrono::milliseconds(200)));
}

// port_text accepts a number or text and gives no value for null, which is how a missing port is
// expressed.
TEST(PortText, NumberOrTextOrNothing) {
    EXPECT_EQ(port_text(2302), "2302");
    EXPECT_EQ(port_text("2302"), "2302");
    EXPECT_EQ(port_text(nullptr), std::nullopt);
}

}  // namespace
}  // namespace veltmark
