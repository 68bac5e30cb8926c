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

namespace veltmark {

struct JsonLimits {
    std::size_t max_bytes;
    int max_depth;
};

// Documents: metadata.json, config.json, devmode.conf, .launcher_meta.
inline constexpr JsonLimits DOCUMENT_LIMITS{64u << 20, 64};
// One line on a task's pipe; the envelope of a check carries a whole document.
inline constexpr JsonLimits MESSAGE_LIMITS{32u << 20, 64};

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
