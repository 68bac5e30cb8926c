#include "gui/main_window/local_image_provider.h"

#include <QFileInfo>
#include <QImageReader>

namespace veltmark {

QUrl LocalImageProvider::url_of(const QString& path) {
    if (path.isEmpty()) return {};
    // Base64 keeps every character of the path out of the address's syntax.
    const QByteArray id =
        path.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QUrl(QStringLiteral("image://%1/%2").arg(QLatin1String(NAME), QLatin1String(id)));
}

QString LocalImageProvider::path_of(const QString& id) {
    const auto decoded = QByteArray::fromBase64Encoding(
        id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? QString::fromUtf8(*decoded) : QString();
}

QImage LocalImageProvider::read(const QString& path) {
    QImage image;
    if (path.isEmpty()) return image;
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (!format.isEmpty()) {
        // Otherwise every plug-in is loaded and asked first, the named format too.
        QImageReader reader(path, format);
        reader.setAutoDetectImageFormat(false);
        image = reader.read();
    }
    if (image.isNull()) image = QImageReader(path).read();
    return image;
}

void LocalImageProvider::prefetch(const QString& path) {
    std::lock_guard lock(mutex_);
    prefetched_[path] = std::async(std::launch::async, [path] { return read(path); });
}

QImage LocalImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    const QString path = path_of(id);
    std::future<QImage> early;
    {
        std::lock_guard lock(mutex_);
        if (auto found = prefetched_.find(path); found != prefetched_.end()) {
            early = std::move(found->second);
            prefetched_.erase(found);
        }
    }
    // Read again later, a changed file shows as it is then.
    const QImage image = early.valid() ? early.get() : read(path);
    if (size) *size = image.size();
    return image;
}

}  // namespace veltmark
