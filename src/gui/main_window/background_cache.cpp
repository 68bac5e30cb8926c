/*
 * Maps a background address to a file in the cache folder and writes downloaded bytes there.
 * save_file names its target through map_file, so a later lookup by the same address finds what
 * was saved.
 */
#include "gui/main_window/background_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <stdexcept>

namespace veltmark {

QString BackgroundCache::map_file(const QString& url) const {
    const QByteArray digest =
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
    // Only the digest names the file, and the folder is not created here; save_file creates it.
    return QDir(folder_).filePath(QString::fromLatin1(digest));
}

void BackgroundCache::save_file(const QString& url, const QByteArray& data) const {
    if (!QDir().mkpath(folder_))
        throw std::runtime_error("Cannot create the folder " + folder_.toStdString());
    const QString path = map_file(url);
    const QString tmp = path + QStringLiteral("_tmp");
    QFile file(tmp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() ||
        !file.flush()) {
        // The half-written temporary file is removed before throwing, so no "_tmp" file is left
        // behind.
        file.remove();
        throw std::runtime_error("Cannot write " + tmp.toStdString());
    }
    file.close();
    // The old file is removed first because QFile::rename fails when the target exists.
    if (QFile::exists(path) && !QFile::remove(path))
        throw std::runtime_error("Cannot replace " + path.toStdString());
    if (!QFile::rename(tmp, path)) throw std::runtime_error("Cannot rename " + tmp.toStdString());
}

}  // namespace veltmark
