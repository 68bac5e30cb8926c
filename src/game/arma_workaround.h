#pragma once
// Steam's check of the game's files removes the game's registry entries; the
// game's own launcher writes them again when it starts. This starts it
// through Steam when the game cannot be found and waits, on the UI clock,
// until the game can be found again.
#include <functional>

#include "game/game_context.h"

namespace veltmark {

inline constexpr const char* FIXING_REGISTRY_TITLE = "Fixing registry entries";
inline constexpr int FIXING_REGISTRY_WIDTH = 400;
inline constexpr int FIXING_REGISTRY_HEIGHT = 280;

std::string fixing_registry_text();

// Calls exactly one of the continuations, at once or from a later tick: on
// success once the game is found (the waiting has no limit), on failure when
// Steam cannot start the game's launcher (the popup then stays open).
void arma_not_found_workaround(const GameContext& context, std::function<void()> on_success,
                               std::function<void()> on_failure);

}  // namespace veltmark
