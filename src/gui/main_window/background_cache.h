#pragma once
// Downloaded background pictures, one file per address under a cache folder,
// named by the SHA-256 of the address.
#include <QByteArray>
#include <QString>

namespace veltmark {

class BackgroundCache {
  public:
    explicit BackgroundCache(QString folder) : folder_(std::move(folder)) {}

    const QString& folder() const { return folder_; }
    // The cache file of an address: the lower-case hexadecimal digest, no extension.
    QString map_file(const QString& url) const;
    // Written under a temporary name, then moved over the final one, so that a
    // reader never sees a partly written file. Throws std::runtime_error.
    void save_file(const QString& url, const QByteArray& data) const;

  private:
    QString folder_;
};

}  // namespace veltmark
