/*
 * Builds the loopback master's mods and metadata, and a launcher around them whose game and
 * registry are fakes. master_mods gives the files for the three mods, and document_of lists two of
 * them as base mods and the third under the one server. Screen turns that into a player with a
 * recording Steam and game executables. It holds no controller until make_controller builds one,
 * with hooks that go to its own tracker and game context. controller, wait_for, seeding and
 * answer_dialogs_use_and_download all dereference that controller, so make_controller must be
 * called first.
 */
#pragma once
// The install screen of one player against a master on loopback: a master
// with two base mods and a server's mod, and the player's launcher whose game
// is a recording Steam in a fake Arma 3 folder; the registry workaround and
// the requirements pass.
#include <QObject>
#include <QTest>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/arma.h"
#include "game/arma_tracker.h"
#include "game/game_context.h"
#include "game/requirements.h"
#include "gui/install_screen/install_screen_controller.h"
#include "gui/player_fixture.h"
#include "support/fakes/fake_programs.h"
#include "support/fakes/in_memory_registry.h"
#include "support/fakes/recording_game_ui.h"
#include "support/master_fixture.h"
#include "utils/system_processes.h"

namespace veltmark::test::install_screen {

namespace fs = std::filesystem;
using json = nlohmann::json;
using State = InstallScreenController::ButtonState;

// REUSED is the mod handed to the Player base, and the dialog answers use the copy found for it.
// DOWNLOADED is fetched from the master, and SERVER_MOD is listed only under the server.
inline constexpr const char* REUSED = "@alpha";
inline constexpr const char* DOWNLOADED = "@bravo";
inline constexpr const char* SERVER_MOD = "@charlie";
inline constexpr const char* SERVER = "Veltmark Public";

// Hang bounds, far beyond what a run takes.
inline constexpr int QUICK_MS = 30000;
inline constexpr int SYNC_MS = 90000;

// bravo_size: the size of the one big file of the downloaded mod.
inline std::vector<test::MasterMod> master_mods(std::int64_t bravo_size = 300 * 1024) {
    // Sizes are in bytes, so the downloaded mod's big file defaults to 307200 bytes.
    return {{REUSED, {{"addons/alpha.pbo", 1024 * 1024}, {"mod.cpp", 120}}},
            {DOWNLOADED, {{"addons/bravo.pbo", bravo_size}, {"readme.txt", 1500}}},
            {SERVER_MOD, {{"addons/charlie.pbo", 150 * 1024 + 7}}}};
}

// game_port: the server's game port (its status answers one port above).
inline json document_of(const test::MasterFixture& master, int game_port = 2302) {
    return {{"protocol", "1.0"},
            {"mods", json::array({master.mod_map(REUSED), master.mod_map(DOWNLOADED)})},
            {"servers", json::array({{{"name", SERVER},
                                      {"ip", "127.0.0.1"},
                                      {"port", game_port},
                                      {"mods", json::array({master.mod_map(SERVER_MOD)})}}})}};
}

// A player's launcher with its install screen; the game is a recording Steam
// in a fake Arma 3 folder, the registry workaround and the requirements pass.
class Screen : public test::Player {
  public:
    // Members are built in declaration order. steam_ comes before arma_ because arma_sources()
    // reads steam_, and game_ comes last because it holds arma_, ui_ and tracker_.
    explicit Screen(const test::MasterFixture& master,
                    nlohmann::json extra_overrides = nlohmann::json::object())
        : test::Player(master, REUSED, std::move(extra_overrides)),
          steam_(work() / "Steam/steam.exe"),
          arma_(arma_sources()),
          game_{settings(), arma_, ui_, tracker_, teamspeak()} {
        // Each executable the game may start is a recording program, so a launch leaves its
        // arguments to be read back rather than running anything.
        for (const char* name : {Arma::BATTLEYE_EXE, Arma::EXE_32, Arma::EXE_64})
            test::write_recording_program(arma_dir() / name);
        test::write_recording_program(steam_);
        // These three options are set to false before any controller reads the settings.
        for (const char* key : {"run_facetracknoir", "run_trackir", "run_opentrack"})
            settings().set(key, false);
    }

    // adjust may change the hooks and options before the controller is made.
    InstallScreenController& make_controller(
        const std::function<void(InstallScreenHooks&, InstallScreenOptions&)>& adjust = {}) {
        InstallScreenHooks hooks;
        hooks.arma_may_be_running = [this] { return tracker_.arma_may_be_running(); };
        hooks.game_seen = [this] { return tracker_.game_seen(); };
        hooks.program_running = [](const std::string& name) { return program_running({name}); };
        // Running the game and the troubleshooting box both go through the one game_ context.
        hooks.run_game = [this](ModManager& manager) { manager.run_the_game(game_); };
        // The workaround calls its continuation at once, and the requirements check always passes.
        hooks.registry_workaround = [](std::function<void()> next) { next(); };
        hooks.check_requirements = [](bool) { return true; };
        hooks.show_troubleshooting = [this](bool closable) {
            check_requirements_troubleshooting(
                game_, closable ? BoxClosing::allowed : BoxClosing::refused);
        };
        InstallScreenOptions options;
        options.version = "1.16.0";
        options.build_id = "0123456789abcdef";
        options.executable_name = "VeltmarkLauncher";
        // adjust runs after every default is set, so it can replace any hook or option, as the
        // tests do with metadata_address, news_url and open_link.
        if (adjust) adjust(hooks, options);
        // emplace destroys any earlier controller, and the connections made to it go with it.
        controller_.emplace(settings(), tasks(), std::move(hooks), std::move(options));
        // Each message box's text is kept in boxes, and each error popup's message and details,
        // joined by a newline, in errors.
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

    // Answers the preparation's questions: the copy found is used, the rest downloaded.
    void answer_dialogs_use_and_download() {
        QObject::connect(controller_->preparation(), &PreparationQuestions::mod_reuse_asked,
                         [this](const QString& mod, const QStringList& locations) {
                             // value(0) gives an empty string when no location was offered.
                             controller_->preparation()->answer_mod_reuse(mod, locations.value(0),
                                                                          "use");
                         });
        QObject::connect(controller_->preparation(), &PreparationQuestions::mod_search_asked,
                         [this](ModListController*) {
                             controller_->preparation()->answer_mod_search("download");
                         });
    }
    const fs::path& steam() const { return steam_; }
    const test::RecordingGameUi& ui() const { return ui_; }

    // enabled is compared against disabled(), so passing true waits for disabled() to be false. It
    // returns false if bound_ms runs out first.
    bool wait_for(State state, bool enabled, int bound_ms) {
        return QTest::qWaitFor(
            [&] {
                return controller_->button_state() == state &&
                       controller_->action_button()->disabled() != enabled;
            },
            bound_ms);
    }
    // True while a SyncTask is running on the controller.
    bool seeding() const { return controller_->is_task_running<SyncTask>(); }

    std::vector<std::string> boxes, errors;

  private:
    // The overrides point Arma at the fake folder and the recording Steam, while registry reads go
    // to the in-memory registry.
    ArmaSources arma_sources() {
        ArmaSources sources;
        sources.overrides = Devmode(
            json{{"arma_path", arma_dir().string()}, {"steam_executable", steam_.string()}});
        sources.registry = &registry_;
        sources.launcher_directory = (work() / "launcher").string();
        sources.os_is_64bit = true;
        return sources;
    }
    // Starting and connecting TeamSpeak does nothing here.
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
    // Empty until make_controller, because the hooks capture this and the controller needs
    // settings and tasks from the Player base.
    std::optional<InstallScreenController> controller_;
};

}  // namespace veltmark::test::install_screen
