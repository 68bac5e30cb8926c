/*
 * Fetches the community news once and turns it into filtered Markdown, and sends a
 * launcher-statistics request whose reply is thrown away. Both requests go through bounded_get on
 * one network manager that is made on first use. The reply handler in fetch stores the result in
 * text_ and emits changed, which the QML text property reads. open_link passes each pressed link
 * through news_link_opens before handing it to the configured opener.
 */
#include "gui/install_screen/news_feed.h"

#include <spdlog/spdlog.h>

#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

#include "gui/install_screen/news_text.h"
#include "gui/network/bounded_reply.h"

namespace veltmark {

NewsFeed::NewsFeed(NewsFeedOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

NewsFeed::~NewsFeed() = default;

void NewsFeed::fetch() {
    // An empty news address means there is no news: no request is made and text_ stays empty.
    if (options_.news_url.isEmpty()) return;
    const QUrl url(options_.news_url);
    QNetworkReply* reply = bounded_get(network(), url, options_.news_limits);
    if (!reply) {
        spdlog::error("InstallScreen: The news address is not an http or https address: {}",
                      options_.news_url.toStdString());
        return;
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        // deleteLater rather than delete, because the reply is still read further down this
        // handler.
        reply->deleteLater();
        // A news text past the size limit shows its beginning; one that
        // takes too long, or fails, shows nothing.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Redirects and error statuses give no news and no log line; a reply with no HTTP status
        // reads as 0 and goes on.
        if (status >= 300) return;
        // A body cut for size skips the error checks, so its beginning is still used; any other
        // non-empty cut reason is logged and drops the news.
        if (!cut_for_size(reply)) {
            if (const QString cut = cut_reason(reply); !cut.isEmpty()) {
                spdlog::error("InstallScreen: The news is not shown: {}", cut.toStdString());
                return;
            }
            if (reply->error() != QNetworkReply::NoError) return;
        }
        // Pictures come from the news's own host or the master server's.
        const QList<QUrl> origins{url, QUrl(QStringLiteral("http://") + options_.domain)};
        text_ = news_markdown(QString::fromUtf8(body_of(reply)), origins,
                              static_cast<qsizetype>(NEWS_SHOWN_CHARACTERS));
        emit changed();
    });
}

void NewsFeed::open_link(const QString& link) {
    if (!news_link_opens(link)) {
        spdlog::error("InstallScreen: Not opening a news link that is not a web address: {}",
                      link.left(200).toStdString());
        return;
    }
    if (options_.open_link) options_.open_link(link);
}

void NewsFeed::send_statistics() {
    if (options_.statistics_url.isEmpty()) return;
    QUrl url(options_.statistics_url);
    // Trailing slashes are trimmed before "/launcher" is added: a path "/stats//" becomes
    // "/stats/launcher", and an empty path becomes "/launcher".
    url.setPath(url.path().remove(QRegularExpression("/+$")) + QStringLiteral("/launcher"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("domain"),
                       QString::fromLatin1(QUrl::toPercentEncoding(options_.domain)));
    // setQuery replaces any query the statistics address already had.
    url.setQuery(query);
    QNetworkReply* reply = bounded_get(network(), url, options_.statistics_limits);
    // The body is never read; the reply is only freed once it finishes.
    if (reply) connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

QNetworkAccessManager& NewsFeed::network() {
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    return *network_;
}

}  // namespace veltmark
