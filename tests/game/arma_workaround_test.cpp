/*
 * Tests what arma_not_found_workaround does when the game's installation cannot be found. The
 * fixture builds an Arma from Devmode overrides and an in-memory registry. It then drives the
 * workaround through a RecordingGameUi whose ticks and intervals the tests advance by hand, and
 * counts the success and failure callbacks. The tests cover four paths: a found game succeeds at
 * once; a missing one waits for a tick, shows a popup, starts Steam and polls once a second until
 * the registry entry returns; a missing Steam or an expired bound fails; and a system without a
 * registry fails without starting anything.
 */
#include "game/arma_workaround.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/launcher_configuration.h"
#include "support/fakes/fake_programs.h"
#include "support/fakes/in_memory_registry.h"
#include "support/fakes/recording_game_ui.h"
#include "support/fakes/test_settings.h"
#include "support/log_capture.h"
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
using Hive = platform::RegistryHive;
using View = platform::RegistryView;

// Each test gets a fresh temp directory, registry, UI, tracker and counters. Nothing carries over
// between tests.
class WorkaroundTest : public ::testing::Test {
  protected:
    // With no backend given, the game lookup reads the fixture's in-memory registry, so a test can
    // write the entry the lookup expects. The launcher directory lies inside tmp.
    Arma make_arma(json overrides, const RegistryBackend* backend = nullptr) {
        ArmaSources s;
        s.overrides = Devmode(std::move(overrides));
        s.registry = backend ? backend : &registry;
        s.launcher_directory = (tmp / "launcher").string();
        return Arma(std::move(s));
    }
    // Both callbacks only count their calls. Tests therefore check which outcome happened and how
    // often, not just whether one happened. The options stay default unless a test passes a bound.
    void run(Arma& arma, WorkaroundOptions options = {}) {
        arma_not_found_workaround(
            GameContext{*settings, arma, ui, tracker, {}, compiled_launcher_config().launcher_name},
            [this] { ++successes; }, [this] { ++failures; }, options);
    }

    ProcessNameLock lock;
    TempDir tmp;
    test::TestSettings settings;
    InMemoryRegistry registry;
    RecordingGameUi ui;
    ArmaTracker tracker;
    int successes = 0;
    int failures = 0;
};

TEST_F(WorkaroundTest, AGameThatIsFoundNeedsNoWorkaround) {
    // An arma_path override pointing at tmp makes the game found. Success is called during run
    // itself, with no tick queued, no popup and no "Helpers:" line.
    Arma arma = make_arma({{"arma_path", tmp.str()}});
    LogCapture log;
    run(arma);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(ui.waiting_soon(), 0u);
    EXPECT_TRUE(ui.popups.empty());
    EXPECT_FALSE(log.contains("Helpers:"));
}

TEST_F(WorkaroundTest, RunsTheGamesLauncherAndWaitsUntilTheRegistryIsBack) {
    const fs::path steam = tmp / "Steam" / "steam.exe";
    test::write_recording_program(steam);
    // This running copy lets the test watch the game's launcher: it must stay running while the
    // workaround waits and be ended once the entry is back.
    RunningCopy game_launcher(tmp / "Arma 3", "arma3launcher.exe");
    // Only a Steam executable is given and the registry is empty, so no installation is found and
    // the workaround begins.
    Arma arma = make_arma({{"steam_executable", steam.string()}});

    LogCapture log;
    run(arma);
    EXPECT_TRUE(log.contains("Helpers: Could not find Arma 3. Trying a workaround..."));
    // Nothing more until the next tick of the clock.
    EXPECT_TRUE(ui.popups.empty());
    // The recording program leaves a record of its arguments when started. No record here means
    // Steam has not been run before the first tick.
    EXPECT_FALSE(fs::exists(test::record_of(steam)));

    ui.next_tick();
    ASSERT_EQ(ui.popups.size(), 1u);
    EXPECT_EQ(ui.popups[0].title, "Fixing registry entries");
    EXPECT_EQ(ui.popups[0].width, 400);
    EXPECT_EQ(ui.popups[0].height, 280);
    EXPECT_EQ(ui.popups[0].text,
              "Running Arma 3 launcher after Steam integrity check.\n"
              "Please wait...\n\n\n"
              "If this takes more than 20 seconds, open it manually.\n"
              "After it opens, close the Arma launcher.\n\n"
              "        [ref=steam://run/107410][color=3572b0]"
              ">> Click here to run the Arma 3 launcher <<[/color][/ref]");
    EXPECT_EQ(*test::wait_for_record(steam),
              (std::vector<std::string>{steam.string(), "-applaunch", "107410"}));
    // Exactly one repeating interval, one second long, is registered. Each next_interval call
    // fires it once.
    ASSERT_EQ(ui.intervals, std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)});

    // Still missing: keep waiting, leave the game's launcher alone.
    for (int i = 0; i < 3; ++i) ui.next_interval();
    EXPECT_EQ(successes, 0);
    EXPECT_TRUE(ui.popups[0].open);
    EXPECT_TRUE(game_launcher.running());

    // The game's launcher wrote the registry entry again.
    test::write_file(tmp / "Arma 3" / "Arma3.exe", "MZ");
    // The lookup needs both the executable file and the current-user, 64-bit-view registry value
    // to report the game as found.
    registry.set(Hive::current_user, View::force_64, Arma::REGISTRY_KEY, Arma::REGISTRY_VALUE,
                 (tmp / "Arma 3").string());
    // This fourth interval finds the entry. It calls success, closes the popup, ends the game's
    // launcher and cancels the repeating interval.
    ui.next_interval();
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(ui.popups[0].open);
    EXPECT_TRUE(test::wait_until([&] { return !game_launcher.running(); }));
    EXPECT_EQ(game_launcher.exit_code(), -9);  // killed
    EXPECT_EQ(ui.repeating(), 0u);             // the ticks stopped
    EXPECT_EQ(arma.get_installation_path(), (tmp / "Arma 3").string());

    std::vector<std::string> workaround;
    for (const auto& line : log.lines())
        if (line.starts_with("Workaround:")) workaround.push_back(line);
    // Four "tick" lines: one per interval, including the one that found the entry, followed by the
    // single fixed message.
    EXPECT_EQ(workaround,
              (std::vector<std::string>{
                  "Workaround: tick", "Workaround: tick", "Workaround: tick", "Workaround: tick",
                  "Workaround: Registry entries fixed. Resuming normal workflow."}));
}

// With no Steam executable, failure is called on the first tick. The popup is left open and no
// interval is started.
TEST_F(WorkaroundTest, WithoutSteamItFailsAndThePopupStays) {
    Arma arma = make_arma(json::object());
    run(arma);
    ui.next_tick();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    ASSERT_EQ(ui.popups.size(), 1u);
    EXPECT_TRUE(ui.popups[0].open);
    EXPECT_EQ(ui.repeating(), 0u);

    // A Steam that cannot be started fails the same way.
    Arma broken = make_arma({{"steam_executable", (tmp / "nowhere" / "steam.exe").string()}});
    run(broken);
    ui.next_tick();
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(ui.repeating(), 0u);
}

// Steam runs the game's launcher, which never brings the game back (a game
// that is not installed): the wait ends at its bound with a message.
TEST_F(WorkaroundTest, GivesUpAfterItsBoundWithAMessage) {
    const fs::path steam = tmp / "Steam" / "steam.exe";
    test::write_recording_program(steam);
    Arma arma = make_arma({{"steam_executable", steam.string()}});
    LogCapture log;
    // With one-second intervals and a 3-second bound, the first two intervals keep waiting and the
    // third ends the wait.
    run(arma, {.give_up_after = std::chrono::seconds(3)});
    ui.next_tick();
    ASSERT_EQ(ui.popups.size(), 1u);
    EXPECT_TRUE(test::wait_for_record(steam));

    ui.next_interval();
    ui.next_interval();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(ui.popups[0].open);
    EXPECT_TRUE(ui.boxes.empty());

    ui.next_interval();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    EXPECT_FALSE(ui.popups[0].open);
    EXPECT_EQ(ui.repeating(), 0u);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The message box is queued rather than shown at once. Its text names the bound in seconds, 3
    // here.
    EXPECT_EQ(ui.boxes[0].kind, RecordingGameUi::Kind::queued);
    EXPECT_EQ(ui.boxes[0].title, "Arma 3 not found");
    EXPECT_EQ(ui.boxes[0].text,
              "Arma 3 could still not be found after 3 seconds.\n\n"
              "The Arma 3 launcher did not write the game's registry entries again.\n"
              "Run the Arma 3 launcher once yourself, close it, and restart this launcher.");
    EXPECT_TRUE(log.contains("Workaround: Arma 3 still not found after 3 seconds. Giving up."));
}

// Where the system has no registry (Linux) there is nothing to repair: the
// workaround neither starts Steam nor waits, and the start-up goes on.
TEST_F(WorkaroundTest, WithoutARegistryItDoesNotRun) {
    const fs::path steam = tmp / "Steam" / "steam.sh";
    test::write_recording_program(steam);
    // The real system registry replaces the in-memory one. The assertion below makes the test's
    // premise explicit: that registry must not exist here.
    Arma arma = make_arma({{"steam_executable", steam.string()}}, &system_registry());
    ASSERT_FALSE(registry_exists(system_registry()));
    run(arma);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    // Failure was called during run itself. No tick is queued, so the popup and the Steam start
    // never happen.
    EXPECT_EQ(ui.waiting_soon(), 0u);
    ui.next_tick();
    EXPECT_TRUE(ui.popups.empty());
    EXPECT_EQ(ui.repeating(), 0u);
    EXPECT_FALSE(fs::exists(test::record_of(steam)));
}

}  // namespace
}  // namespace veltmark
