#pragma once
// The game's extra arguments and mission file, from the player's settings.
#include <optional>
#include <string>
#include <vector>

#include "utils/data/model.h"

namespace veltmark {

// The extra arguments in the game's expected order, arma_additionalParameters
// split like a shell command line last. Throws ArgumentSplitError for an
// unclosed quote there.
std::vector<std::string> create_game_parameters(const Model& settings);

// arma_mission_file when it is enabled and names an existing file.
std::optional<std::string> get_mission_file_parameter(const Model& settings);

}  // namespace veltmark
