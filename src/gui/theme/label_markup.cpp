/*
 * Turns the launcher's bracket markup into Qt rich text in one pass over the tag matches. Text
 * between tags is unescaped from the escape_markup form and then HTML-escaped, each recognised tag
 * is replaced by its HTML, and a stack of open tags keeps the output nested. Markup colours pass
 * through Theme::readable.
 */
#include "gui/theme/label_markup.h"

#include <QRegularExpression>
#include <vector>

#include "gui/theme/theme.h"
#include "utils/markup_escape.h"

namespace veltmark {

namespace {

// Texts from outside are put into marked-up messages escaped (escape_markup).
QString unescaped(const QString& text) {
    return QString::fromStdString(unescape_markup(text.toStdString()));
}

QString escaped(const QString& text) {
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    // Runs of blanks stay as typed.
    html.replace(QLatin1String("  "), QLatin1String("&nbsp; "));
    return html;
}

enum class Tag { Bold, Color, Ref };

// Texts show on dark panels: a colour of the markup is lightened until it reads there.
QString readable(const QString& color) {
    return Theme::readable(QColor(color)).name();
}

QString closing(Tag tag) {
    switch (tag) {
        case Tag::Bold:
            return QStringLiteral("</b>");
        case Tag::Color:
            return QStringLiteral("</span>");
        case Tag::Ref:
            return QStringLiteral("</a>");
    }
    return {};
}

const QRegularExpression& tag_re() {
    static const QRegularExpression re(
        QStringLiteral(R"(\[(b|/b|/color|/ref|color=#?([0-9A-Fa-f]{6})|ref=([^\]]*))\])"));
    return re;
}

}  // namespace

QString markup_to_plain_text(const QString& text) {
    return QString::fromStdString(markup_to_plain(text.toStdString()));
}

QString markup_to_rich_text(const QString& text, bool markup) {
    if (!markup) return escaped(text);

    QString html;
    std::vector<Tag> open;
    // Mirrors the Color entries of open, so its back is the colour of the innermost open colour
    // tag.
    std::vector<QString> colors;
    qsizetype pos = 0;
    auto it = tag_re().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString name = m.captured(1);
        QString replacement;
        bool known = true;
        if (name == QLatin1String("b")) {
            open.push_back(Tag::Bold);
            replacement = QStringLiteral("<b>");
        } else if (name.startsWith(QLatin1String("color="))) {
            const QString color = readable(QLatin1Char('#') + m.captured(2));
            open.push_back(Tag::Color);
            colors.push_back(color);
            replacement = QStringLiteral("<span style=\"color:%1\">").arg(color);
        } else if (name.startsWith(QLatin1String("ref="))) {
            // A link takes the colour around it, else the link colour.
            const QString color =
                colors.empty() ? readable(QString::fromLatin1(LINK_COLOR)) : colors.back();
            open.push_back(Tag::Ref);
            replacement = QStringLiteral("<a href=\"%1\" style=\"color:%2\">")
                              .arg(unescaped(m.captured(3)).toHtmlEscaped(), color);
        } else {
            const Tag wanted = name == QLatin1String("/b")       ? Tag::Bold
                               : name == QLatin1String("/color") ? Tag::Color
                                                                 : Tag::Ref;
            // A closing tag with no matching open tag counts as unknown. Example: in
            // "[b][color=ff0000]x[/b]" the [/b] closes the span and then the bold, giving
            // "</span></b>".
            auto found = std::find(open.rbegin(), open.rend(), wanted);
            if (found == open.rend()) {
                known = false;
            } else {
                // Close what was opened inside it too, so the HTML stays nested.
                while (!open.empty()) {
                    const Tag top = open.back();
                    open.pop_back();
                    replacement += closing(top);
                    if (top == Tag::Color) colors.pop_back();
                    if (top == wanted) break;
                }
            }
        }
        // An unknown tag leaves pos unchanged, so its text is copied as part of the next stretch.
        if (!known) continue;
        // Unescaping before escaping lets the entities show as their characters, while any '<'
        // they produce is still escaped for HTML.
        html += escaped(unescaped(text.mid(pos, m.capturedStart() - pos)));
        html += replacement;
        pos = m.capturedEnd();
    }
    html += escaped(unescaped(text.mid(pos)));
    // Tags still open at the end close innermost first.
    while (!open.empty()) {
        html += closing(open.back());
        open.pop_back();
    }
    return html;
}

}  // namespace veltmark
