/*
 * Starts a play session: builds the game's command line from the settings, starts TeamSpeak and
 * any enabled head trackers, then asks the Arma hooks to run the game. Companion programs go
 * through start_companion, so their failures are logged and at most shown in a box, and the game
 * still starts. Failures of the game itself become queued message boxes. A MarkLaunched guard made
 * first tells the tracker that the game may be running on every way out, including the early
 * return for bad parameters and exceptions that escape.
 */
#include "game/run_the_game.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "game/argument_splitter.h"
#include "game/game_options.h"
#include "game/game_parameters.h"
#include "game/head_tracking.h"
#include "game/steam.h"
#include "utils/data/setting_value.h"
#include "utils/message_box_error.h"
#include "utils/settings.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

using nlohmann::json;

// A string gives one address, and an array gives its string elements in order, skipping the rest:
// ["a", 5, "b"] gives {"a","b"}. Null, numbers and objects give an empty list, which keeps
// TeamSpeak from being started.
std::vector<std::string> teamspeak_addresses(const json& teamspeak) {
    std::vector<std::string> out;
    if (teamspeak.is_string()) {
        out.push_back(teamspeak.get<std::string>());
    } else if (teamspeak.is_array()) {
        for (const auto& address : teamspeak)
            if (address.is_string()) out.push_back(address.get<std::string>());
    }
    return out;
}

std::string fill(std::string text, const std::string& value) {
    // Replaces only the first "{}"; a text without one comes back unchanged.
    if (auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

void show_box(GameUi& ui, const MessageBoxError& error) {
    ui.show_critical_box(error.text(), error.title());
}

// A companion program that cannot start is logged (and its box shown, when
// it has one); the game still starts.
template <typename Start>
void start_companion(GameUi& ui, const char* what, Start start) {
    // MessageBoxError is caught first so its own box is shown; other std::exceptions are only
    // logged. Anything else propagates out of run_the_game, and the guard still marks the launch.
    try {
        start();
    } catch (const MessageBoxError& e) {
        spdlog::error("Third party: Could not run {}: {}", what, e.title());
        show_box(ui, e);
    } catch (const std::exception& e) {
        spdlog::error("Third party: Could not run {}: {}", what, e.what());
    }
}

// Marks the launch when run_the_game leaves, by whatever way.
class MarkLaunched {
  public:
    explicit MarkLaunched(ArmaTracker& tracker) : tracker_(tracker) {}
    ~MarkLaunched() {
        // A destructor that throws during stack unwinding would end the program, so the tracker's
        // failure is only logged.
        try {
            tracker_.arma_may_be_running(true);
        } catch (const std::exception& e) {
            spdlog::error("Third party: Could not look for the game's process: {}", e.what());
        }
    }

  private:
    ArmaTracker& tracker_;
};

}  // namespace

std::optional<std::string> port_text(const json& port) {
    if (port.is_null()) return std::nullopt;
    if (port.is_string()) return port.get<std::string>();
    // Anything neither null nor a string is dumped as JSON: the number 1234 gives "1234", true
    // gives "true".
    return port.dump();
}

void run_the_game(const GameContext& context, const std::vector<std::string>& mod_foldernames,
                  const std::optional<std::string>& ip, const json& port,
                  const std::optional<std::string>& password, const json& teamspeak,
                  bool battleye) {
    // Made before anything can fail, so the early return below and any escaping exception still
    // mark the launch.
    MarkLaunched mark_launched(context.tracker);

    GameCommand command;
    try {
        command.custom_args = create_game_parameters(context.settings);
    } catch (const ArgumentSplitError& e) {
        spdlog::error("Third party: Bad additional parameters: {}", e.what());
        // Bad additional parameters stop the launch before any companion program starts.
        context.ui.queue_message(fill(LAUNCH_ERROR_TEXT, e.what()), LAUNCH_ERROR_TITLE);
        return;
    }
    command.mission_file = get_mission_file_parameter(context.settings);

    const json moddir = context.settings.get(setting::mods_directory);
    // A missing or non-string setting gives "", which leaves each mod as a bare folder name.
    const std::string mods_directory = moddir.is_string() ? moddir.get<std::string>() : "";
    for (const auto& foldername : mod_foldernames)
        command.mod_list.push_back((std::filesystem::path(mods_directory) / foldername).string());

    const ArmaSources& sources = context.arma.sources();
    if (setting_is_on(sources.overrides.get_ts_run_on_start())) {
        const auto addresses = teamspeak_addresses(teamspeak);
        if (!addresses.empty())
            start_companion(context.ui, "TeamSpeak", [&] {
                // Errors the hook reports through the callback get a box here; errors it throws go
                // through start_companion.
                context.teamspeak.run_and_connect(
                    addresses, [&](const MessageBoxError& e) { show_box(context.ui, e); });
            });
    } else {
        spdlog::info("Third party: Not running teamspeak because of devmode settings.");
    }

    // Each tracker is started separately in table order, so one that fails does not stop the next.
    const struct {
        const GameOption& setting;
        const char* trying;
        const HeadTracker& program;
    } trackers[] = {
        {game_option::run_facetracknoir, "Third party: Trying to run FaceTrackNoIR...",
         FACETRACKNOIR},
        {game_option::run_trackir, "Third party: Trying to run TrackIR...", TRACKIR},
        {game_option::run_opentrack, "Third party: Trying to run Opentrack...", OPENTRACK},
    };
    for (const auto& tracker : trackers) {
        if (!setting_is_on(context.settings.get(tracker.setting.key))) continue;
        spdlog::info(tracker.trying);
        start_companion(context.ui, tracker.program.log_name, [&] {
            run_head_tracker(tracker.program, sources.overrides, *sources.registry,
                             sources.program_search);
        });
    }

    spdlog::info("Third party: Running the game");
    const auto& args = command.custom_args;
    command.battleye = battleye;
    command.ip = ip;
    command.port = port_text(port);
    command.password = password;
    // The flags come from exact "-win32" and "-win64" entries among the custom arguments; both are
    // set when both are given.
    command.force_32bit = std::find(args.begin(), args.end(), "-win32") != args.end();
    command.force_64bit = std::find(args.begin(), args.end(), "-win64") != args.end();
    // Each known failure becomes a queued message instead of an exception; other exceptions leave
    // run_the_game after the guard has run.
    try {
        context.arma.run_game(command);
    } catch (const ArmaNotInstalled&) {
        context.ui.queue_message(ARMA_NOT_INSTALLED_TEXT, ARMA_NOT_INSTALLED_TITLE);
    } catch (const SteamNotInstalled&) {
        context.ui.queue_message(STEAM_NOT_INSTALLED_TEXT, STEAM_NOT_INSTALLED_TITLE);
    } catch (const GameStartError& e) {
        context.ui.queue_message(
            fill(LAUNCH_ERROR_TEXT, "Could not run " + e.program() + ": " + e.code().message()),
            LAUNCH_ERROR_TITLE);
    } catch (const std::system_error& e) {
        context.ui.queue_message(fill(LAUNCH_ERROR_TEXT, e.code().message()), LAUNCH_ERROR_TITLE);
    } catch (const MessageBoxError& e) {
        show_box(context.ui, e);
    }
}

}  // namespace veltmark
