#pragma once
// The one reader of JSON from outside the process (downloaded documents,
// settings and override files, task envelopes and pipe messages): bounded in
// size and in nesting, so that a hostile document is an error and never
// exhausts the stack of the code that walks it later.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "json/input_limits.h"

namespace veltmark {

// Bad syntax, or a document past one of its limits.
class JsonReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws JsonReadError.
nlohmann::json read_json(std::string_view text, const JsonLimits& limits);
nlohmann::ordered_json read_ordered_json(std::string_view text, const JsonLimits& limits);
// Nothing instead of the error.
std::optional<nlohmann::json> try_read_json(std::string_view text, const JsonLimits& limits);

}  // namespace veltmark
