#include "game/game_options.h"

#include "utils/data/setting_value.h"

namespace veltmark {

namespace {

// The mission file and the free parameters come last on the command line.
constexpr const GameOption* OPTIONS[] = {
    &game_option::win64,
    &game_option::win32,
    &game_option::name,
    &game_option::show_script_errors,
    &game_option::no_pause,
    &game_option::no_sound,
    &game_option::window,
    &game_option::check_signatures,
    &game_option::file_patching,
    &game_option::unit,
    &game_option::ex_threads,
    &game_option::huge_pages,
    &game_option::additional_parameters,
    &game_option::mission_file,
    &game_option::run_trackir,
    &game_option::run_opentrack,
    &game_option::run_facetracknoir,
};

constexpr GameOptionGroupLayout GROUPS[] = {
    {GameOptionGroup::player, "Player", 1},
    {GameOptionGroup::game, "Game", 2},
    {GameOptionGroup::performance, "Performance", 1},
    {GameOptionGroup::mission, "Mission and parameters", 1},
    {GameOptionGroup::mod_makers, "Mod makers", 2},
    {GameOptionGroup::head_tracking, "Head tracking (started with the game)", 3},
};

}  // namespace

std::string GameOption::switch_key() const {
    return std::string(key) + "_enabled";
}

std::span<const GameOption* const> game_options() {
    return OPTIONS;
}

std::span<const GameOptionGroupLayout> game_option_groups() {
    return GROUPS;
}

std::vector<Field> game_option_fields() {
    std::vector<Field> fields;
    for (const GameOption* option : OPTIONS) {
        if (!option->has_text()) {
            fields.push_back({option->key, option->default_on, true, is_boolean_value});
            continue;
        }
        fields.push_back({option->key, std::string(option->default_text), true, is_text_value});
        if (option->has_switch())
            fields.push_back({option->switch_key(), option->default_on, true, is_boolean_value});
    }
    return fields;
}

}  // namespace veltmark
