#include "utils/markup_escape.h"

#include <gtest/gtest.h>

namespace veltmark {
namespace {

TEST(MarkupEscape, EscapesTheMarkupCharactersAndComesBack) {
    const std::pair<std::string, std::string> cases[] = {
        {"@ExampleMod", "@ExampleMod"},
        {"[b]bold[/b]", "&bl;b&br;bold&bl;/b&br;"},
        {"[ref=https://e.org/a?b&c]x[/ref]", "&bl;ref=https://e.org/a?b&amp;c&br;x&bl;/ref&br;"},
        // Texts that already look escaped stay as typed too.
        {"&bl;&amp;br;&", "&amp;bl;&amp;amp;br;&amp;"},
        {"C:\\Games [old]\\Arma 3", "C:\\Games &bl;old&br;\\Arma 3"},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(escape_markup(text), escaped) << text;
        EXPECT_EQ(unescape_markup(escaped), text) << text;
    }
    // Other ampersands, and half entities, stay.
    EXPECT_EQ(unescape_markup("R&D &bl &amp &br;"), "R&D &bl &amp ]");
}

}  // namespace
}  // namespace veltmark
