/*
 * Loose truth and text conversions for setting values, plus strict type tests of the form
 * Field::accepts expects.
 */
#include "utils/data/setting_value.h"

namespace veltmark {

using nlohmann::json;

bool setting_is_on(const json& value) {
    if (value.is_boolean()) return value.get<bool>();
    // Any nonzero number is on: 0 and 0.0 are off, 0.5 and -1 are on.
    if (value.is_number()) return value != 0;
    if (value.is_string()) return !value.get<std::string>().empty();
    // Arrays and objects are on when not empty; null is off.
    return !value.is_null() && !value.empty();
}

std::string setting_text(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    // Numbers, booleans, arrays and objects become their compact JSON text, e.g. true gives
    // "true".
    return value.dump();
}

bool is_boolean_value(const json& value) {
    return value.is_boolean();
}

bool is_text_value(const json& value) {
    return value.is_string();
}

bool is_whole_number_value(const json& value) {
    return value.is_number_integer();
}

}  // namespace veltmark
