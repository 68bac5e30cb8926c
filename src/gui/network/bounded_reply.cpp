/*
 * Wraps a Qt GET so the body goes into a Body object, a child of the reply, as data arrives,
 * capped at a byte limit and a total time. bounded_get wires three handlers onto the reply:
 * readyRead and finished both feed take_in, and a single-shot timer cuts the reply when its time
 * runs out. A cut records a reason as a property and aborts the reply. body_of, cut_reason and
 * cut_for_size read that state back from the reply alone, so callers keep nothing else.
 */
#include "gui/network/bounded_reply.h"

#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace veltmark {

namespace {

// Property and object names stored on the reply; a non-empty CUT reason also marks that the reply
// was already cut.
constexpr const char* CUT = "veltmark_cut";
constexpr const char* CUT_FOR_SIZE = "veltmark_cut_for_size";
constexpr const char* BODY = "veltmark_body";
constexpr long long SILENCE_MS = 30000;

// The kept body, a child of its reply.
class Body : public QObject {
  public:
    explicit Body(QObject* parent) : QObject(parent) { setObjectName(BODY); }
    QByteArray bytes;
};

// Finds the kept body by its object name; null for a reply that bounded_get did not make, so
// body_of then returns an empty array.
Body* body(const QNetworkReply* reply) {
    for (QObject* child : reply->children())
        if (child->objectName() == QLatin1String(BODY)) return static_cast<Body*>(child);
    return nullptr;
}

// Only the first reason is kept: a reply cut for size and later for time still reports size. A
// reply that has already finished is not aborted.
void cut(QNetworkReply* reply, const QString& reason) {
    if (!reply->property(CUT).toString().isEmpty()) return;
    reply->setProperty(CUT, reason);
    if (!reply->isFinished()) reply->abort();
}

// Moves what arrived into the kept body; past the limit the reply is cut.
void take_in(QNetworkReply* reply, Body* kept, qint64 max_bytes) {
    // Reads at most the room left, so the body never grows past max_bytes. With max_bytes 100, 90
    // kept and 30 arrived, 10 are read, 20 stay available and the reply is cut for size. Exactly
    // 100 bytes with nothing more waiting is not cut.
    const qint64 room = max_bytes - kept->bytes.size();
    if (room > 0) kept->bytes += reply->read(room);
    if (reply->bytesAvailable() > 0 && kept->bytes.size() >= max_bytes) {
        reply->setProperty(CUT_FOR_SIZE, true);
        cut(reply, QStringLiteral("the download is larger than %1 bytes").arg(max_bytes));
    }
}

}  // namespace

bool is_web_address(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QNetworkReply* bounded_get(QNetworkAccessManager& network, const QUrl& url,
                           const DownloadLimits& limits) {
    if (!is_web_address(url)) return nullptr;
    // Total time in milliseconds; the transfer timeout is the smaller of it and SILENCE_MS, so 10
    // s gives 10000 and 120 s gives 30000.
    const auto total_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(limits.total_time).count();
    QNetworkRequest request(url);
    // A silent server is given up sooner than a slow one.
    request.setTransferTimeout(static_cast<int>(std::min<long long>(total_ms, SILENCE_MS)));
    QNetworkReply* reply = network.get(request);
    auto* kept = new Body(reply);
    const auto max_bytes = static_cast<qint64>(limits.max_bytes);
    // Connected first, so the body is whole before anyone's finished handler.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, kept, max_bytes] { take_in(reply, kept, max_bytes); });
    auto* deadline = new QTimer(reply);
    // Stopping the deadline keeps a finished reply from being cut afterwards; the last take_in
    // picks up any bytes still unread.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, kept, max_bytes, deadline] {
        deadline->stop();
        take_in(reply, kept, max_bytes);
    });
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, total_ms] {
        // The reason shows whole seconds, so a limit of 2500 ms reads as 2 seconds.
        cut(reply, QStringLiteral("the download took longer than %1 seconds").arg(total_ms / 1000));
    });
    deadline->start(static_cast<int>(total_ms));
    return reply;
}

QByteArray body_of(const QNetworkReply* reply) {
    const Body* kept = body(reply);
    return kept ? kept->bytes : QByteArray();
}

QString cut_reason(const QNetworkReply* reply) {
    return reply->property(CUT).toString();
}

bool cut_for_size(const QNetworkReply* reply) {
    return reply->property(CUT_FOR_SIZE).toBool();
}

}  // namespace veltmark
