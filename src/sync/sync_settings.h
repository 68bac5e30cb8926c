#pragma once
// The player's settings of mod synchronisation: speed limits and when to seed.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "utils/data/model.h"
#include "utils/data/setting_key.h"

namespace veltmark {

namespace setting {
// KB/s; 0 is no limit.
inline constexpr SettingKey<std::int64_t> max_download_speed{"max_download_speed"};
inline constexpr SettingKey<std::int64_t> max_upload_speed{"max_upload_speed"};
// "never", "while_not_playing" or "always".
inline constexpr SettingKey<std::string> seeding_type{"seeding_type"};
}  // namespace setting

std::vector<Field> sync_setting_fields();

// Whether the seeding policy wants the mods seeded now, with the game running
// or not; nothing for a value that is no policy.
std::optional<bool> seeding_wanted(const nlohmann::json& policy, bool game_running);

}  // namespace veltmark
