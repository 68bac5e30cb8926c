// Every text of the window against its background at least 4.5:1 and every
// control edge at least 3:1 (WCAG 2.1 AA), for the shipped community colour
// and for colours a community might pick. Panels lying over the background
// picture are taken over a white picture, the worst case for light texts.
#include <gtest/gtest.h>

#include <QColor>
#include <QRegularExpression>
#include <cmath>
#include <string>
#include <vector>

#include "gui/theme/label_markup.h"
#include "gui/theme/theme.h"

namespace veltmark {

namespace {

// WCAG 2.1 relative luminance and contrast ratio, written from the definition.
double relative_luminance(const QColor& c) {
    const auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double ratio(const QColor& a, const QColor& b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A translucent colour as drawn over an opaque one, in whole 8-bit channels as on screen.
QColor over(const QColor& top, const QColor& below) {
    const double a = top.alpha() / 255.0;
    const auto mix = [&](int t, int b) {
        return static_cast<int>(std::lround(t * a + b * (1 - a)));
    };
    return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()),
                  mix(top.blue(), below.blue()));
}

struct Pair {
    std::string what;
    QColor foreground;
    QColor background;
    double minimum;
};

constexpr double TEXT = 4.5;
constexpr double EDGE = 3.0;

std::vector<Pair> pairs_of(const Theme& t) {
    const QColor picture = Qt::white;
    const QColor panel = over(t.overlay(), picture);
    const QColor prefs = over(t.screenBackground(), picture);
    const QColor popup = over(t.popupBackground(), picture);
    const QColor field = over(t.controlFill(), prefs);
    const QColor track = over(t.progressTrack(), panel);
    return {
        {"text on the install screen's panels", t.text(), panel, TEXT},
        {"dim text on the panels", t.textDim(), panel, TEXT},
        {"headings on the panels", t.accent(), panel, TEXT},
        {"the server's note on the panels", t.warning(), panel, TEXT},
        {"text on the preferences", t.text(), prefs, TEXT},
        {"headings on the preferences", t.accent(), prefs, TEXT},
        {"text on popups and bubbles", t.text(), popup, TEXT},
        {"dim text on popups", t.textDim(), popup, TEXT},
        {"warnings on popups", t.warning(), popup, TEXT},
        {"links on popups", t.link(), popup, TEXT},
        {"text in a text field", t.text(), field, TEXT},
        {"button text", t.text(), t.button(), TEXT},
        {"hovered button text", t.text(), t.buttonHover(), TEXT},
        {"button edge on the panels", t.accent(), panel, EDGE},
        {"button edge on the preferences", t.accent(), prefs, EDGE},
        {"button edge on popups", t.accent(), popup, EDGE},
        {"focus ring on a button", t.focusRing(), t.button(), EDGE},
        {"focus ring on a hovered button", t.focusRing(), t.buttonHover(), EDGE},
        {"selected server's bar on its button", t.text(), t.button(), EDGE},
        {"check box and field edge on the preferences", t.controlBorder(), prefs, EDGE},
        {"check box edge on popups", t.controlBorder(), popup, EDGE},
        {"field edge against its fill", t.controlBorder(), field, EDGE},
        {"check mark in a ticked box", t.text(), t.button(), EDGE},
        {"unticked box's edge against its fill", t.controlBorder(), t.window(), EDGE},
        {"progress against its track", t.accent(), track, EDGE},
        {"complete mod's mark", t.complete(), panel, EDGE},
        {"incomplete mod's mark", t.incomplete(), panel, EDGE},
    };
}

// The colour of the first span or link of a rich text.
QColor first_colour(const QString& html) {
    static const QRegularExpression re(QStringLiteral("color:(#[0-9a-f]{6})"));
    return QColor(re.match(html).captured(1));
}

}  // namespace

class ThemeContrast : public testing::TestWithParam<const char*> {};

TEST_P(ThemeContrast, EveryTextAndEdgeMeetsItsMinimum) {
    const Theme theme(QString::fromLatin1(GetParam()), QString());
    for (const Pair& p : pairs_of(theme))
        EXPECT_GE(ratio(p.foreground, p.background), p.minimum)
            << p.what << ": " << p.foreground.name().toStdString() << " on "
            << p.background.name().toStdString();
    // The hover shade is a different colour from the plain button.
    EXPECT_NE(theme.button(), theme.buttonHover());
}

INSTANTIATE_TEST_SUITE_P(CommunityColours, ThemeContrast,
                         testing::Values("#2FA7D4CC", "#FFE066", "#101040", "#FFFFFF", "#000000",
                                         "#D42F2FCC", "#00FF0080"));

// Colours written into texts (by the launcher and by the master server's
// texts) read on every dark panel once shown.
TEST(ThemeContrast, MarkupColoursAreLightenedUntilTheyRead) {
    const Theme theme(QStringLiteral("#2FA7D4CC"), QString());
    const QColor popup = over(theme.popupBackground(), Qt::white);
    const QColor panel = over(theme.overlay(), Qt::white);
    for (const char* colour : {"3572b0", "FF0000", "ff3333", "123456", "000000"}) {
        const QString markup = QStringLiteral("[color=%1]x[/color]").arg(QLatin1String(colour));
        const QColor shown = first_colour(markup_to_rich_text(markup));
        ASSERT_TRUE(shown.isValid()) << colour;
        EXPECT_GE(ratio(shown, popup), TEXT)
            << colour << " shown as " << shown.name().toStdString();
        EXPECT_GE(ratio(shown, panel), TEXT)
            << colour << " shown as " << shown.name().toStdString();
    }
    // A link without a colour of its own.
    const QColor link =
        first_colour(markup_to_rich_text(QStringLiteral("[ref=https://e.org]x[/ref]")));
    EXPECT_GE(ratio(link, popup), TEXT) << link.name().toStdString();
    // A colour that reads already is kept.
    EXPECT_EQ(first_colour(markup_to_rich_text(QStringLiteral("[color=00ff00]x[/color]"))),
              QColor(0, 0xff, 0));
}

}  // namespace veltmark
