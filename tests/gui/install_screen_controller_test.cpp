// The install screen's controller without a window, driving real task
// children against a master on loopback: from an empty disk to PLAY, seeding
// kept by policy around a fake game, limits passed to a running sync, a
// vanished server, and the application's stop during a sync.
#include "gui/install_screen/install_screen_controller.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>

#include "game/arma.h"
#include "game/arma_tracker.h"
#include "game/game_context.h"
#include "gui/player_fixture.h"
#include "support/fakes/fake_programs.h"
#include "support/fakes/in_memory_registry.h"
#include "support/fakes/recording_game_ui.h"
#include "support/master_fixture.h"
#include "utils/system_processes.h"

namespace veltmark {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using State = InstallScreenController::ButtonState;

constexpr const char* REUSED = "@alpha";
constexpr const char* DOWNLOADED = "@bravo";
constexpr const char* SERVER_MOD = "@charlie";
constexpr const char* SERVER = "Veltmark Public";

// Hang bounds, far beyond what a run takes.
constexpr int QUICK_MS = 30000;
constexpr int SYNC_MS = 90000;

std::vector<test::MasterMod> master_mods() {
    return {{REUSED, {{"addons/alpha.pbo", 1024 * 1024}, {"mod.cpp", 120}}},
            {DOWNLOADED, {{"addons/bravo.pbo", 300 * 1024}, {"readme.txt", 1500}}},
            {SERVER_MOD, {{"addons/charlie.pbo", 150 * 1024 + 7}}}};
}

json document_of(const test::MasterFixture& master) {
    return {{"protocol", "1.0"},
            {"mods", json::array({master.mod_map(REUSED), master.mod_map(DOWNLOADED)})},
            {"servers", json::array({{{"name", SERVER},
                                      {"ip", "127.0.0.1"},
                                      {"port", 2302},
                                      {"mods", json::array({master.mod_map(SERVER_MOD)})}}})}};
}

std::size_t count_containing(const std::vector<std::string>& lines, const std::string& fragment) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& l) { return l.find(fragment) != std::string::npos; }));
}

// A player's launcher with its install screen; the game is a recording Steam
// in a fake Arma 3 folder, the registry workaround and the requirements pass.
class Screen : public test::Player {
  public:
    explicit Screen(const test::MasterFixture& master)
        : test::Player(master, REUSED),
          steam_(work() / "Steam/steam.exe"),
          arma_(arma_sources()),
          game_{settings(), arma_, ui_, tracker_, teamspeak()} {
        for (const char* name : {Arma::BATTLEYE_EXE, Arma::EXE_32, Arma::EXE_64})
            test::write_recording_program(arma_dir() / name);
        test::write_recording_program(steam_);
        for (const char* key : {"run_facetracknoir", "run_trackir", "run_opentrack"})
            settings().set(key, false);
    }

    InstallScreenController& make_controller() {
        InstallScreenHooks hooks;
        hooks.arma_may_be_running = [this] { return tracker_.arma_may_be_running(); };
        hooks.program_running = [](const std::string& name) { return program_running({name}); };
        hooks.run_game = [this](ModManager& manager) { manager.run_the_game(game_); };
        hooks.registry_workaround = [](std::function<void()> next) { next(); };
        hooks.check_requirements = [](bool) { return true; };
        InstallScreenOptions options;
        options.version = "1.16.0";
        options.build_id = "0123456789abcdef";
        controller_.emplace(settings(), tasks(), std::move(hooks), std::move(options));
        QObject::connect(&*controller_, &InstallScreenController::message_box,
                         [this](const QString&, const QString& text, bool, int) {
                             boxes.push_back(text.toStdString());
                         });
        QObject::connect(&*controller_, &InstallScreenController::error_popup,
                         [this](const QString& message, const QString& details) {
                             errors.push_back((message + "\n" + details).toStdString());
                         });
        return *controller_;
    }

    InstallScreenController& controller() { return *controller_; }
    const fs::path& steam() const { return steam_; }

    bool wait_for(State state, bool enabled, int bound_ms) {
        return QTest::qWaitFor(
            [&] {
                return controller_->button_state() == state &&
                       controller_->action_button()->disabled() != enabled;
            },
            bound_ms);
    }
    bool seeding() const { return controller_->is_para_running(std::string("sync")); }

    std::vector<std::string> boxes, errors;

  private:
    ArmaSources arma_sources() {
        ArmaSources sources;
        sources.overrides = Devmode(
            json{{"arma_path", arma_dir().string()}, {"steam_executable", steam_.string()}});
        sources.registry = &registry_;
        sources.launcher_directory = (work() / "launcher").string();
        sources.os_is_64bit = true;
        return sources;
    }
    static TeamspeakHooks teamspeak() {
        TeamspeakHooks hooks;
        hooks.run_and_connect = [](const std::vector<std::string>&, const ErrorReport&) {};
        return hooks;
    }

    fs::path steam_;
    test::InMemoryRegistry registry_;
    Arma arma_;
    test::RecordingGameUi ui_;
    ArmaTracker tracker_;
    GameContext game_;
    std::optional<InstallScreenController> controller_;
};

}  // namespace

// First start without a mods directory: INSTALL; the copy found on disk is
// used, the rest downloaded; the sync ends in PLAY and seeding follows. A
// changed limit reaches the seeding sync; Play stops it and starts the game;
// once the game has ended seeding starts again; the application's stop ends
// the sync with its resume data saved.
TEST(InstallScreen, FromAnEmptyDiskToPlayThenSeedingAroundTheGame) {
    test::ProcessNameLock lock;
    test::MasterFixture master(master_mods());
    master.publish(document_of(master));
    Screen screen(master);
    fs::remove_all(screen.mods_dir());
    InstallScreenController& controller = screen.make_controller();
    EXPECT_EQ(controller.footer_text(), "VERSION: 1.16.0\nBUILD: 0123456");

    std::vector<std::string> reuse_asked, search_asked;
    QObject::connect(&controller, &InstallScreenController::mod_reuse_asked,
                     [&](const QString& mod, const QStringList& locations) {
                         reuse_asked.push_back(mod.toStdString());
                         controller.answer_mod_reuse(mod, locations.value(0), "use");
                     });
    QObject::connect(
        &controller, &InstallScreenController::mod_search_asked,
        [&](const QVariantList& missing, const QVariantList&) {
            for (const QVariant& mod : missing)
                search_asked.push_back(mod.toMap().value("name").toString().toStdString());
            controller.answer_mod_search("download");
        });
    double highest_progress = 0;
    std::vector<std::string> secondary_lines;
    QObject::connect(&controller, &InstallScreenController::progress_changed,
                     [&] { highest_progress = std::max(highest_progress, controller.progress()); });
    QObject::connect(&controller, &InstallScreenController::status_changed, [&] {
        if (!controller.status_secondary().isEmpty())
            secondary_lines.push_back(controller.status_secondary().toStdString());
    });

    controller.start();
    EXPECT_EQ(controller.action_button()->text(), "CHECKING...");
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS))
        << controller.status_text().toStdString();
    EXPECT_EQ(controller.action_button()->text(), "INSTALL");
    EXPECT_EQ(controller.status_text(),
              "You need to install or update mods. Your existing mods will be autodetected!");
    EXPECT_EQ(controller.selected_server_text(), SERVER);
    EXPECT_EQ(screen.settings().get("selected_server"), SERVER);
    EXPECT_EQ(controller.mods().size(), 3);

    controller.action_button()->release();
    ASSERT_TRUE(screen.wait_for(State::play, true, SYNC_MS))
        << controller.status_text().toStdString();
    EXPECT_EQ(controller.status_text(), "Ready to play");
    EXPECT_EQ(reuse_asked, (std::vector<std::string>{REUSED}));
    std::sort(search_asked.begin(), search_asked.end());
    EXPECT_EQ(search_asked, (std::vector<std::string>{DOWNLOADED, SERVER_MOD}));
    EXPECT_TRUE(fs::is_symlink(screen.mods_dir() / REUSED));
    for (const char* mod : {DOWNLOADED, SERVER_MOD})
        for (const auto& rel : master.files(mod))
            EXPECT_EQ(test::read_file(screen.mods_dir() / mod / rel), master.file_bytes(mod, rel));
    EXPECT_GT(highest_progress, 0);
    EXPECT_FALSE(secondary_lines.empty());
    for (const QVariant& mod : controller.mods())
        EXPECT_EQ(mod.toMap().value("state"), "complete")
            << mod.toMap().value("name").toString().toStdString();
    EXPECT_TRUE(screen.errors.empty()) << screen.errors.front();

    // The seeding upkeep starts a seeding sync within a second or two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.seeding(); }, 5000));
    screen.new_log_lines();
    screen.settings().set("max_download_speed", 512);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return count_containing(screen.new_log_lines(),
                                    "new speed limits: {\"max_download_speed\":512}") == 1;
        },
        QUICK_MS));

    // Play stops the seeding (policy while_not_playing) and starts the game.
    controller.action_button()->release();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fs::exists(test::record_of(screen.steam())); }, QUICK_MS));
    const auto args = test::wait_for_record(screen.steam());
    ASSERT_TRUE(args);
    EXPECT_NE(std::find(args->begin(), args->end(), "-connect=127.0.0.1"), args->end());
    EXPECT_TRUE(controller.action_button()->disabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.seeding(); }, QUICK_MS));

    // The game runs, then ends: seeding comes back and the button is enabled.
    {
        test::RunningCopy game(screen.arma_dir(), Arma::EXE_64);
        QTest::qWait(2500);
        EXPECT_FALSE(screen.seeding());
        EXPECT_TRUE(controller.action_button()->disabled());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.seeding(); }, 3000));
    EXPECT_FALSE(controller.action_button()->disabled());

    // The application's stop lets the seeding sync save its state and end.
    screen.new_log_lines();
    const auto task = controller.current_task();
    controller.application_stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !task->child_running(); },
                                BackgroundTask::STOP_TIMEOUT.count()));
    const auto lines = screen.new_log_lines();
    for (const char* mod : {REUSED, DOWNLOADED, SERVER_MOD})
        EXPECT_EQ(
            count_containing(lines, std::string("saving fast-resume metadata for mod ") + mod), 1u)
            << mod;
}

// A server chosen earlier that the metadata no longer lists: the notice, and
// the first server is selected and stored.
TEST(InstallScreen, AVanishedSelectedServerYieldsTheNoticeAndTheFirstServer) {
    test::MasterFixture master(master_mods());
    master.publish(document_of(master));
    Screen screen(master);
    screen.settings().set("selected_server", "Gone Server");
    InstallScreenController& controller = screen.make_controller();
    controller.start();
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS));
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0],
              "The server you selected previously is not available anymore:\nGone Server\n\n"
              "The first server from the servers list has been automatically\n"
              "selected. To change that, click the server name.");
    EXPECT_EQ(screen.settings().get("selected_server"), SERVER);
    EXPECT_EQ(controller.selected_server_text(), SERVER);
}

}  // namespace veltmark
