/*
 * Declares the sync settings with their defaults and validators, and maps the seeding policy to
 * yes or no for the current game state.
 */
#include "sync/sync_settings.h"

#include "utils/data/setting_value.h"

namespace veltmark {

namespace {

bool is_seeding_policy(const nlohmann::json& v) {
    return v == "never" || v == "while_not_playing" || v == "always";
}

}  // namespace

std::vector<Field> sync_setting_fields() {
    return {
        {std::string(setting::max_upload_speed), 0, true, is_whole_number_value},
        {std::string(setting::max_download_speed), 0, true, is_whole_number_value},
        {std::string(setting::seeding_type), "while_not_playing", true, is_seeding_policy},
    };
}

// Compares against JSON strings, so a non-string value yields nullopt; "while_not_playing" with
// the game running gives false.
std::optional<bool> seeding_wanted(const nlohmann::json& policy, bool game_running) {
    if (policy == "always") return true;
    if (policy == "never") return false;
    if (policy == "while_not_playing") return !game_running;
    return std::nullopt;
}

}  // namespace veltmark
