/*
 * Escapes and unescapes the three markup characters through one shared entity table, so the two
 * stay exact inverses. markup_to_plain finds the known tags with a regular expression, drops them
 * and unescapes the text between them. Because escaped text holds no "[", it can never form a tag.
 */
#include "utils/markup_escape.h"

#include <array>
#include <regex>
#include <utility>

namespace veltmark {

namespace {

// Both escape_markup and unescape_markup read this table, so a new entity added here works in both
// directions.
constexpr std::array<std::pair<char, std::string_view>, 3> MARKUP_ENTITIES = {
    {{'&', "&amp;"}, {'[', "&bl;"}, {']', "&br;"}}};

// The tags the window's labels know.
const std::regex& markup_tag() {
    // A colour needs exactly six hex digits with an optional "#"; a ref takes any text up to the
    // first "]".
    static const std::regex re(R"(\[(b|/b|/color|/ref|color=#?[0-9A-Fa-f]{6}|ref=[^\]]*)\])");
    return re;
}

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
        // Only "&" starts a lookup, so "&xyz;" and a lone "&" pass through unchanged.
        if (text[i] == '&') {
            for (const auto& [character, entity] : MARKUP_ENTITIES) {
                // substr stops at the end of the text, so a cut-off "&b" at the very end simply
                // fails to match.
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

std::string markup_to_plain(const std::string& text) {
    const std::string_view all(text);
    std::string plain;
    std::size_t pos = 0;
    // For example, "[b]a&amp;b[/b]" gives "a&b": the tags are dropped and the text between them is
    // unescaped.
    for (std::sregex_iterator it(text.begin(), text.end(), markup_tag()), end; it != end; ++it) {
        const auto start = static_cast<std::size_t>(it->position(0));
        plain += unescape_markup(all.substr(pos, start - pos));
        pos = start + static_cast<std::size_t>(it->length(0));
    }
    return plain + unescape_markup(all.substr(pos));
}

}  // namespace veltmark
