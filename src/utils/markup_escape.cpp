#include "utils/markup_escape.h"

#include <array>
#include <utility>

namespace veltmark {

namespace {

constexpr std::array<std::pair<char, std::string_view>, 3> MARKUP_ENTITIES = {
    {{'&', "&amp;"}, {'[', "&bl;"}, {']', "&br;"}}};

}  // namespace

std::string escape_markup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        bool replaced = false;
        for (const auto& [character, entity] : MARKUP_ENTITIES) {
            if (c != character) continue;
            out += entity;
            replaced = true;
            break;
        }
        if (!replaced) out += c;
    }
    return out;
}

std::string unescape_markup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [character, entity] : MARKUP_ENTITIES) {
                if (text.substr(i, entity.size()) != entity) continue;
                out += character;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

}  // namespace veltmark
