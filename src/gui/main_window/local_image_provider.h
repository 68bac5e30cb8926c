#pragma once
// Local pictures for QML, read with the format their file name gives. For a
// plain file address Qt's pixmap reader guesses the format from the content,
// loading every image plug-in to ask it, before the window's first frame.
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <QUrl>
#include <future>
#include <map>
#include <mutex>

namespace veltmark {

class LocalImageProvider : public QQuickImageProvider {
  public:
    // The provider's name in "image://" addresses.
    static constexpr const char* NAME = "local";

    LocalImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    // The address of a local file through this provider; empty for an empty path.
    static QUrl url_of(const QString& path);
    // The file's path in an address's id; empty when the id is none of ours.
    static QString path_of(const QString& id);

    // Starts reading the picture on a thread of its own; the first request
    // for it takes the result. The window's first picture decodes while the
    // rest of the window is built.
    void prefetch(const QString& path);

    // A name without a known suffix, or a suffix that lies, is read by content.
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;

    static QImage read(const QString& path);

  private:
    std::mutex mutex_;
    std::map<QString, std::future<QImage>> prefetched_;
};

}  // namespace veltmark
