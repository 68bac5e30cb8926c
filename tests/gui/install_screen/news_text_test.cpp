/*
 * Checks news_markdown, which prepares news text for display, and news_link_opens, which decides
 * whether a link may open. Pictures are kept only from allowed origins, and text over the
 * character limit is cut, with a note added.
 */
#include "gui/install_screen/news_text.h"

#include <gtest/gtest.h>

#include "support/qt_app.h"

namespace veltmark {
namespace {

// Only scheme, host and port matter here: a picture under another path on the news host is still
// kept.
const QList<QUrl> ORIGINS{QUrl("https://news.example.org/News.MD"),
                          QUrl("http://master.example.org:8080")};

// Pictures stay only when they come over http or https from the news's own
// host or the master server's (port included); the text around them stays.
TEST(NewsText, KeepsPicturesOnlyFromTheCommunitysHosts) {
    test::qt_app();
    const struct {
        const char* picture;
        bool kept;
    } cases[] = {
        {"https://news.example.org/banner.png", true},
        {"http://master.example.org:8080/pic.png", true},
        {"http://tracker.example.com/pixel.gif", false},
        {"http://master.example.org/pic.png", false},   // another port
        {"http://news.example.org/banner.png", false},  // another scheme
        {"file:///dev/stdin", false},
        {"/etc/passwd", false},
        {"data:image/png;base64,iVBORw0KGgo=", false},
        {"qrc:/images/back.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        // Each picture is tried as inline markdown, as an HTML img tag and as a reference
        // definition, so the filter must cover all three forms.
        for (const QString& markup : {QStringLiteral("Before ![alt](%1) after\n"),
                                      QStringLiteral("Before <img src=\"%1\"/> after\n"),
                                      QStringLiteral("Before ![alt][pic] after\n\n[pic]: %1\n")}) {
            // 6000 is the character limit; the whole surrounding sentence must survive the
            // filtering.
            const QString shown = news_markdown(markup.arg(c.picture), ORIGINS, 6000);
            EXPECT_EQ(shown.contains(QString::fromUtf8(c.picture)), c.kept)
                << markup.toStdString() << " -> " << shown.toStdString();
            EXPECT_TRUE(shown.contains("Before")) << shown.toStdString();
            EXPECT_TRUE(shown.contains("after")) << shown.toStdString();
        }
    }
}

TEST(NewsText, ALongTextShowsItsBeginningWithANote) {
    test::qt_app();
    QString text;
    // Builds about 20000 characters, well past the 6000 limit.
    for (int i = 0; text.size() < 20000; ++i)
        text += QStringLiteral("Line %1 of the news\n").arg(i);
    const QString shown = news_markdown(text, ORIGINS, 6000);
    // The 200 characters allowed above the limit leave room for the appended note.
    EXPECT_LT(shown.size(), 6200);
    EXPECT_TRUE(shown.contains("Line 0 of the news"));
    EXPECT_FALSE(shown.contains("Line 999 of the news"));
    EXPECT_TRUE(shown.contains("The news goes on")) << shown.right(200).toStdString();

    // Text under the limit comes back unchanged, with its markdown intact.
    const QString short_text = news_markdown("**Operation tonight** at 20:00", ORIGINS, 6000);
    EXPECT_EQ(short_text, "**Operation tonight** at 20:00");
}

// Only http and https links that have a host open: other schemes, local paths, an empty string and
// a URL with no host are refused.
TEST(NewsText, OnlyWebLinksOpen) {
    const struct {
        const char* link;
        bool opens;
    } cases[] = {
        {"https://example.org/event", true},
        {"http://example.org/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ts3server://ts.example.org", false},
        {"steam://run/107410", false},
        {"/home/player", false},
        {"C:\\Windows\\system32\\calc.exe", false},
        {"http:///no-host", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(news_link_opens(c.link), c.opens) << c.link;
}

}  // namespace
}  // namespace veltmark
