#pragma once
// What the game's start, the requirements test and the registry workaround
// work with. The parts are owned elsewhere and outlive every use, including
// the workaround's clock callbacks.
#include <string>

#include "game/arma.h"
#include "game/arma_tracker.h"
#include "game/game_ui.h"
#include "game/teamspeak_hooks.h"
#include "utils/data/model.h"

namespace veltmark {

struct GameContext {
    const Model& settings;
    Arma& arma;
    GameUi& ui;
    ArmaTracker& tracker;
    TeamspeakHooks teamspeak;
    // The community's name for the launcher, as its boxes say it.
    std::string launcher_name;
};

}  // namespace veltmark
