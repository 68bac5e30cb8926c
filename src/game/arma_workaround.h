#pragma once
// Steam's check of the game's files removes the game's registry entries; the
// game's own launcher writes them again when it starts. This starts it
// through Steam when the game cannot be found and waits, on the UI clock,
// until the game can be found again.
#include <chrono>
#include <functional>
#include <string>

#include "game/game_context.h"

namespace veltmark {

inline constexpr const char* FIXING_REGISTRY_TITLE = "Fixing registry entries";
inline constexpr int FIXING_REGISTRY_WIDTH = 400;
inline constexpr int FIXING_REGISTRY_HEIGHT = 280;

std::string fixing_registry_text();

inline constexpr const char* WORKAROUND_GAVE_UP_TITLE = "Arma 3 not found";

struct WorkaroundOptions {
    // How long the game's launcher has to write the entries again.
    std::chrono::seconds give_up_after{90};
};

// The message shown when the wait ends without the game.
std::string workaround_gave_up_text(std::chrono::seconds waited);

// Calls exactly one of the continuations, at once or from a later tick: on
// success once the game is found; on failure at once where the system has no
// registry to fix, when Steam cannot start the game's launcher (the popup
// then stays open), or when the game is still missing after give_up_after
// (the popup closes and a message says so).
void arma_not_found_workaround(const GameContext& context, std::function<void()> on_success,
                               std::function<void()> on_failure, WorkaroundOptions options = {});

}  // namespace veltmark
