#pragma once
// The window's web requests to outside hosts (news, statistics, background
// pictures): http and https only, each cut off at a size and a total time.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include "json/input_limits.h"

namespace veltmark {

// An http or https address with a host.
bool is_web_address(const QUrl& url);

// GETs a web address with the limits. The body is taken in as it arrives
// (after decompression) and kept up to limits.max_bytes; one byte more, or
// limits.total_time passing, aborts the reply. Null, and nothing sent, for an
// address that is not a web address.
QNetworkReply* bounded_get(QNetworkAccessManager& network, const QUrl& url,
                           const DownloadLimits& limits);

// The body kept so far: all of it, or its first limits.max_bytes.
QByteArray body_of(const QNetworkReply* reply);

// Why the reply was aborted by its limits, or an empty text.
QString cut_reason(const QNetworkReply* reply);
// Aborted because the body passed the size limit.
bool cut_for_size(const QNetworkReply* reply);

}  // namespace veltmark
