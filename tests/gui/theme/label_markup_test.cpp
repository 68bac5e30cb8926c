#include "gui/theme/label_markup.h"

#include <gtest/gtest.h>

#include "gui/theme/theme.h"

namespace veltmark {

struct MarkupCase {
    const char* text;
    bool markup;
    const char* html;
};

// Names each case by its input in the test list, not by its bytes.
void PrintTo(const MarkupCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class LabelMarkup : public testing::TestWithParam<MarkupCase> {};

TEST_P(LabelMarkup, ConvertsToRichText) {
    const auto& c = GetParam();
    EXPECT_EQ(markup_to_rich_text(QString::fromUtf8(c.text), c.markup).toStdString(), c.html);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelMarkup,
    testing::Values(
        MarkupCase{"a < b & c\nnext", true, "a &lt; b &amp; c<br/>next"},
        MarkupCase{"[b]Bold[/b] plain", true, "<b>Bold</b> plain"},
        // Colours too dark for the window's panels show lightened (ThemeContrast checks
        // that they read); one that reads already is kept (the green below).
        MarkupCase{"[color=FF0000]red[/color]", true, "<span style=\"color:#ff7575\">red</span>"},
        MarkupCase{"[ref=https://x.org/?a=1&b=2]here[/ref]", true,
                   "<a href=\"https://x.org/?a=1&amp;b=2\" style=\"color:#80a6cd\">here</a>"},
        // A link inside a colour takes that colour.
        MarkupCase{"[color=00ff00][ref=steam://run]go[/ref][/color]", true,
                   "<span style=\"color:#00ff00\"><a href=\"steam://run\" "
                   "style=\"color:#00ff00\">go</a></span>"},
        // Unknown and broken tags stay as text; unclosed tags close at the end.
        MarkupCase{"[i]x[/i] [color=red]y[/b]", true, "[i]x[/i] [color=red]y[/b]"},
        MarkupCase{"[b]open", true, "<b>open</b>"},
        MarkupCase{"[b][color=123456]x[/b]y", true,
                   "<b><span style=\"color:#91a1b1\">x</span></b>y"},
        // Escaped outside texts (escape_markup) show as typed, in texts and link targets,
        // while the launcher's own markup around them still works.
        MarkupCase{"[b]Mod:[/b] &bl;/ref&br;&bl;color=ff0000&br;x &amp;bl;", true,
                   "<b>Mod:</b> [/ref][color=ff0000]x &amp;bl;"},
        MarkupCase{"[ref=C:\\Games &bl;old&br;]open[/ref] R&D", true,
                   "<a href=\"C:\\Games [old]\" style=\"color:#80a6cd\">open</a> R&amp;D"},
        // Markup off: the tags are data and show literally.
        MarkupCase{"[ref=http://evil]<b>click</b>[/ref]", false,
                   "[ref=http://evil]&lt;b&gt;click&lt;/b&gt;[/ref]"}));

// The status line is plain text: the tags go, the escaped texts show as typed.
TEST(LabelMarkup, PlainTextDropsTheTagsAndKeepsEscapedTexts) {
    EXPECT_EQ(markup_to_plain_text(QStringLiteral("[color=ff0000]Mod &bl;b&br;x&bl;/b&br;[/color] "
                                                  "[ref=https://e.org]help[/ref] [i]"))
                  .toStdString(),
              "Mod [b]x[/b] help [i]");
}

struct ColorCase {
    const char* text;
    int r, g, b, a;
    bool valid;
};

TEST(Theme, ReadsTheConfiguredColourWithItsAlpha) {
    const ColorCase cases[] = {
        {"#2FA7D4CC", 0x2f, 0xa7, 0xd4, 0xcc, true},
        {"2fa7d4", 0x2f, 0xa7, 0xd4, 0xff, true},
        {"#2FA7D", 0, 0, 0, 0, false},
        {"blue", 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        const QColor color = parse_rgba_color(c.text);
        EXPECT_EQ(color.isValid(), c.valid) << c.text;
        if (c.valid) EXPECT_EQ(color, QColor(c.r, c.g, c.b, c.a)) << c.text;
    }
    const Theme theme(QStringLiteral("#2FA7D4CC"), QString());
    EXPECT_EQ(theme.dominant(), QColor(0x2f, 0xa7, 0xd4, 0xcc));
    EXPECT_EQ(theme.selection().rgb(), QColor(0x2f, 0xa7, 0xd4).rgb());
    EXPECT_NEAR(theme.selection().alphaF(), 0.8, 0.01);
}

}  // namespace veltmark
