/*
 * Builds the game's extra command-line arguments and its mission file from the settings, walking
 * the option table in order. Each option contributes through argument_of, and the free text is
 * split and appended after all of them. The mission file is read by its own function, which also
 * checks the disk.
 */
#include "game/game_parameters.h"

#include <filesystem>

#include "game/argument_splitter.h"
#include "game/game_options.h"
#include "utils/data/setting_value.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

// The option's argument, when it is switched on and, with a text, has one.
std::optional<std::string> argument_of(const Model& settings, const GameOption& option) {
    // Options without an argument add nothing here: the free text, the mission file and the
    // companion programs. So arma_additionalParameters is not added twice.
    if (option.argument.empty()) return std::nullopt;
    if (!option.has_text()) {
        if (!setting_is_on(settings.get(option.key))) return std::nullopt;
        return std::string(option.argument);
    }
    const std::string value = setting_text(settings.get(option.key));
    // A text needs both a non-empty value and its switch on. With arma_name "Soldier" and
    // arma_name_enabled on, the result is "-name=Soldier"; with the switch off, there is nothing.
    if (value.empty() || !setting_is_on(settings.get(option.switch_key()))) return std::nullopt;
    return std::string(option.argument) + value;
}

}  // namespace

std::vector<std::string> create_game_parameters(const Model& settings) {
    std::vector<std::string> args;
    for (const GameOption* option : game_options())
        if (auto arg = argument_of(settings, *option)) args.push_back(std::move(*arg));
    const std::string additional =
        setting_text(settings.get(game_option::additional_parameters.key));
    if (!additional.empty())
        for (auto& arg : split_arguments(additional)) args.push_back(std::move(arg));
    return args;
}

std::optional<std::string> get_mission_file_parameter(const Model& settings) {
    const GameOption& mission = game_option::mission_file;
    const std::string path = setting_text(settings.get(mission.key));
    if (path.empty() || !setting_is_on(settings.get(mission.switch_key()))) return std::nullopt;
    std::error_code ec;
    // The error_code form makes a failed check return false rather than throw, so a path that
    // cannot be examined also drops the mission file.
    if (!std::filesystem::is_regular_file(u_to_fs(path), ec)) return std::nullopt;
    return path;
}

}  // namespace veltmark
