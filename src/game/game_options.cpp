/*
 * Serves the option table and the preferences' group layout, and turns the table into the settings
 * fields the model keeps. Each option gives a field under its own key. An option with a text gives
 * a text field instead, and, unless it is free text, also a boolean field under key + "_enabled"
 * for its switch.
 */
#include "game/game_options.h"

#include "utils/data/setting_value.h"

namespace veltmark {

namespace {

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
    return game_option::ALL;
}

std::span<const GameOptionGroupLayout> game_option_groups() {
    return GROUPS;
}

std::vector<Field> game_option_fields() {
    std::vector<Field> fields;
    for (const GameOption* option : game_option::ALL) {
        if (!option->has_text()) {
            fields.push_back({option->key, option->default_on, true, is_boolean_value});
            continue;
        }
        fields.push_back({option->key, std::string(option->default_text), true, is_text_value});
        // For example, arma_name gives the text field arma_name, empty by default, and the boolean
        // arma_name_enabled, off by default. arma_additionalParameters gets no switch field.
        if (option->has_switch())
            fields.push_back({option->switch_key(), option->default_on, true, is_boolean_value});
    }
    return fields;
}

}  // namespace veltmark
