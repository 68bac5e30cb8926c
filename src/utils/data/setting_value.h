#pragma once
// How a stored setting reads as a switch or a text, whatever the settings
// file holds: false, null, 0, "" and an empty list count as off.
#include <nlohmann/json.hpp>
#include <string>

namespace veltmark {

bool setting_is_on(const nlohmann::json& value);

// Text as itself, null as "", anything else as the file wrote it.
std::string setting_text(const nlohmann::json& value);

// The checks a field's stored value must pass.
bool is_boolean_value(const nlohmann::json& value);
bool is_text_value(const nlohmann::json& value);
bool is_whole_number_value(const nlohmann::json& value);

}  // namespace veltmark
