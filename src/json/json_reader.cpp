/*
 * Reads JSON text under two limits checked before any parsing: first the byte count, then the
 * nesting depth from a scan of the raw text. Both public readers share one template over the
 * result type. Each library exception from parsing becomes a JsonReadError whose message holds
 * only a byte offset or an error id. try_read_json returns an empty optional for that error.
 */
#include "json/json_reader.h"

#include <algorithm>
#include <string>

namespace veltmark {

namespace {

// The deepest nesting of arrays and objects, found by one pass over the text
// before the parser builds anything; brackets inside strings do not count.
int nesting_depth(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string and brackets after it stay ignored.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Example: [{"a":[1]}] rises to 3 at the innermost bracket, so deepest is 3 even
            // though depth falls back to 0 by the end.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

template <class Json>
Json read(std::string_view text, const JsonLimits& limits) {
    // The size is checked first, so the depth scan below only ever walks text within max_bytes.
    if (text.size() > limits.max_bytes)
        throw JsonReadError("document of " + std::to_string(text.size()) +
                            " bytes is larger than the limit of " +
                            std::to_string(limits.max_bytes) + " bytes");
    if (nesting_depth(text) > limits.max_depth)
        throw JsonReadError("document nested deeper than " + std::to_string(limits.max_depth) +
                            " levels");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's own message quotes the text, which may hold a password.
        throw JsonReadError("not valid JSON (byte " + std::to_string(e.byte) + ")");
    } catch (const nlohmann::json::exception& e) {
        throw JsonReadError("not valid JSON (error " + std::to_string(e.id) + ")");
    }
}

}  // namespace

nlohmann::json read_json(std::string_view text, const JsonLimits& limits) {
    return read<nlohmann::json>(text, limits);
}

nlohmann::ordered_json read_ordered_json(std::string_view text, const JsonLimits& limits) {
    return read<nlohmann::ordered_json>(text, limits);
}

std::optional<nlohmann::json> try_read_json(std::string_view text, const JsonLimits& limits) {
    try {
        return read_json(text, limits);
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

}  // namespace veltmark
