#pragma once
// The community's news as the install screen shows it: shortened when long,
// and with pictures only from the community's own hosts.
#include <QList>
#include <QString>
#include <QUrl>

namespace veltmark {

// The Markdown to show for the downloaded text: cut after max_characters (at
// a line break when there is one) with a note that it goes on, and every
// picture whose address is not http or https on one of the allowed origins
// (scheme, host and port of the given addresses) left out.
QString news_markdown(const QString& text, const QList<QUrl>& picture_origins,
                      qsizetype max_characters);

// Whether a link in the news may be handed to the desktop's opener.
bool news_link_opens(const QString& link);

}  // namespace veltmark
