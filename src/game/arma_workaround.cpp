#include "game/arma_workaround.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <system_error>

#include "game/requirements.h"
#include "game/steam.h"
#include "utils/message_box_error.h"
#include "utils/system_processes.h"

namespace veltmark {

namespace {

bool installation_found(Arma& arma) {
    try {
        arma.get_installation_path();
        return true;
    } catch (const ArmaNotInstalled&) {
        return false;
    }
}

}  // namespace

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

void arma_not_found_workaround(const GameContext& context, std::function<void()> on_success,
                               std::function<void()> on_failure) {
    if (installation_found(context.arma)) {
        on_success();
        return;
    }
    spdlog::error("Helpers: Could not find Arma 3. Trying a workaround...");

    Arma& arma = context.arma;
    GameUi& ui = context.ui;
    ui.call_soon(
        [&arma, &ui, on_success = std::move(on_success), on_failure = std::move(on_failure)] {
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
            ui.call_every(std::chrono::seconds(1), [&arma, &ui, popup, on_success] {
                spdlog::info("Workaround: tick");
                if (!installation_found(arma)) return true;
                spdlog::info("Workaround: Registry entries fixed. Resuming normal workflow.");
                ui.close_popup(popup);
                try {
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
