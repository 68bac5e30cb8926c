#pragma once
// The community's news beside the install screen, and the launcher-statistics
// request sent with each fresh metadata download. Both are bounded downloads
// whose failures show nothing but a log line.
#include <QtQml/qqmlregistration.h>

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "json/input_limits.h"

namespace veltmark {

struct NewsFeedOptions {
    QString news_url;
    QString statistics_url;
    // The master server's domain: the statistics name it, news pictures may come from it.
    QString domain;
    DownloadLimits news_limits = NEWS_DOWNLOAD;
    DownloadLimits statistics_limits = STATISTICS_DOWNLOAD;
    // Hands a web address to the desktop's opener.
    std::function<void(const QString&)> open_link;
};

class NewsFeed : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the install screen")
    // The news as Markdown, empty until it has arrived.
    Q_PROPERTY(QString text READ text NOTIFY changed)

  public:
    explicit NewsFeed(NewsFeedOptions options, QObject* parent = nullptr);
    ~NewsFeed() override;

    QString text() const { return text_; }
    void fetch();
    void send_statistics();
    // A link pressed in the news: only web addresses are opened.
    Q_INVOKABLE void open_link(const QString& link);

  signals:
    void changed();

  private:
    QNetworkAccessManager& network();

    NewsFeedOptions options_;
    QString text_;
    // Made by the first request: building one costs the window's start-up.
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace veltmark
