#include "gui/install_screen/news_text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QVector>

#include "gui/network/bounded_reply.h"

namespace veltmark {

namespace {

const QString CUT_NOTE =
    QStringLiteral("\n\n*The news goes on; the launcher shows its beginning.*\n");

bool same_origin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool picture_allowed(const QUrl& url, const QList<QUrl>& origins) {
    if (!is_web_address(url)) return false;
    for (const QUrl& origin : origins)
        if (is_web_address(origin) && same_origin(url, origin)) return true;
    return false;
}

QString shortened(const QString& text, qsizetype max_characters) {
    if (text.size() <= max_characters) return text;
    qsizetype end = text.lastIndexOf(QLatin1Char('\n'), max_characters);
    if (end <= 0) end = max_characters;
    return text.left(end) + CUT_NOTE;
}

}  // namespace

QString news_markdown(const QString& text, const QList<QUrl>& picture_origins,
                      qsizetype max_characters) {
    const QString shown = shortened(text, max_characters);
    QTextDocument document;
    document.setMarkdown(shown);
    // The document is never laid out here, so no picture is loaded while
    // looking; the fragments to drop are gathered first, then removed from
    // the end so that earlier positions stay valid.
    QVector<QPair<int, int>> refused;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat()) continue;
            if (!picture_allowed(QUrl(format.toImageFormat().name()), picture_origins))
                refused.append({fragment.position(), fragment.length()});
        }
    }
    // Written back only when something was left out, so the text stays as written.
    if (refused.isEmpty()) return shown;
    for (auto it = refused.crbegin(); it != refused.crend(); ++it) {
        QTextCursor cursor(&document);
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    return document.toMarkdown();
}

bool news_link_opens(const QString& link) {
    return is_web_address(QUrl(link));
}

}  // namespace veltmark
