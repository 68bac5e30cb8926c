/*
 * When the game cannot be located and a registry exists, this opens a wait popup on the UI thread,
 * starts the game's launcher and checks once a second until the installation reappears or
 * give_up_after runs out. Each tick returns true while it keeps waiting. It returns false once it
 * has closed the popup and called one continuation. On success the game's launcher is also ended.
 */
#include "game/arma_workaround.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <system_error>

#include "game/registry_reader.h"
#include "game/requirements.h"
#include "game/steam.h"
#include "utils/message_box_error.h"
#include "utils/system_processes.h"

namespace veltmark {

namespace {

// The wait's clock: one look at the game a second.
constexpr std::chrono::seconds TICK{1};

// A call that returns counts as found; ArmaNotInstalled counts as missing, and any other exception
// passes through to the caller.
bool installation_found(Arma& arma) {
    try {
        arma.get_installation_path();
        return true;
    } catch (const ArmaNotInstalled&) {
        return false;
    }
}

}  // namespace

// The [ref=...] markup makes the last line a link to ARMA_LAUNCHER_LINK, so the player can start
// the launcher by hand.
std::string fixing_registry_text() {
    return "Running Arma 3 launcher after Steam integrity check.\n"
           "Please wait...\n"
           "\n"
           "\n"
           "If this takes more than 20 seconds, open it manually.\n"
           "After it opens, close the Arma launcher.\n"
           "\n"
           "        [ref=" +
           std::string(ARMA_LAUNCHER_LINK) +
           "][color=3572b0]>> Click here to run the Arma 3 launcher <<[/color][/ref]";
}

std::string workaround_gave_up_text(std::chrono::seconds waited) {
    return "Arma 3 could still not be found after " + std::to_string(waited.count()) +
           " seconds.\n"
           "\n"
           "The Arma 3 launcher did not write the game's registry entries again.\n"
           "Run the Arma 3 launcher once yourself, close it, and restart this launcher.";
}

void arma_not_found_workaround(const GameContext& context, std::function<void()> on_success,
                               std::function<void()> on_failure, WorkaroundOptions options) {
    // Already found: success is called synchronously, before any popup or launcher.
    if (installation_found(context.arma)) {
        on_success();
        return;
    }
    // The game's launcher only repairs registry entries; without a registry
    // there is nothing it could bring back.
    if (!registry_exists(*context.arma.sources().registry)) {
        spdlog::info("Helpers: Could not find Arma 3. No registry to fix here.");
        on_failure();
        return;
    }
    spdlog::error("Helpers: Could not find Arma 3. Trying a workaround...");

    // Both closures keep references to arma and ui, so both must outlive the last tick.
    Arma& arma = context.arma;
    GameUi& ui = context.ui;
    ui.call_soon([&arma, &ui, options, on_success = std::move(on_success),
                  on_failure = std::move(on_failure)] {
        const int popup = ui.open_popup(FIXING_REGISTRY_TITLE, fixing_registry_text(),
                                        FIXING_REGISTRY_WIDTH, FIXING_REGISTRY_HEIGHT);
        try {
            arma.run_arma3_launcher();
        } catch (const SteamNotInstalled&) {
            on_failure();
            return;
        } catch (const std::system_error&) {
            on_failure();
            return;
        } catch (const MessageBoxError& e) {
            // A declined elevation: the player is told, and the wait goes on.
            ui.show_critical_box(e.text(), e.title());
        }
        ui.call_every(TICK, [&arma, &ui, popup, options, on_success, on_failure,
                             waited = std::chrono::seconds(0)]() mutable {
            spdlog::info("Workaround: tick");
            waited += TICK;
            if (!installation_found(arma)) {
                // waited is raised before the check, so with give_up_after at 90 s the 90th tick,
                // at waited = 90, is the last: up to 90 looks in all.
                if (waited < options.give_up_after) return true;
                spdlog::error("Workaround: Arma 3 still not found after {} seconds. Giving up.",
                              waited.count());
                ui.close_popup(popup);
                ui.queue_message(workaround_gave_up_text(waited), WORKAROUND_GAVE_UP_TITLE);
                on_failure();
                return false;
            }
            spdlog::info("Workaround: Registry entries fixed. Resuming normal workflow.");
            ui.close_popup(popup);
            try {
                // With the entries written again, the game's launcher has done its part and is
                // ended before continuing.
                kill_program(Arma::LAUNCHER_EXE);
            } catch (...) {
                // The launcher may be gone already or not ours to end.
            }
            on_success();
            return false;
        });
    });
}

}  // namespace veltmark
