#pragma once
// A JSON value as log lines show it: text as itself, anything else as compact
// JSON. Bytes that are not UTF-8 are replaced instead of failing the log line.
#include <nlohmann/json.hpp>
#include <string>

namespace veltmark {

inline std::string log_text(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace veltmark
