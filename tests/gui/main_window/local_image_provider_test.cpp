// Local pictures through the image provider: any path survives the address,
// the file's suffix names the format, and a suffix that lies or is missing
// falls back to reading by content.
#include "gui/main_window/local_image_provider.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <cstdlib>

#include "support/qt_app.h"
#include "support/temp_dir.h"

namespace veltmark {

namespace {

QImage filled(QColor colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage request(const QString& path) {
    const QUrl url = LocalImageProvider::url_of(path);
    EXPECT_EQ(url.scheme(), "image");
    EXPECT_EQ(url.host(), LocalImageProvider::NAME);
    LocalImageProvider provider;
    QSize size;
    const QImage image = provider.requestImage(url.path().mid(1), &size, QSize());
    EXPECT_EQ(size, image.size());
    return image;
}

}  // namespace

TEST(LocalImageProvider, ReadsByTheSuffixOrByContentAndKeepsEveryPath) {
    test::qt_app();
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.str()) + "/odd #?% näme";
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        QString file;
        const char* format;
        QColor colour;
    };
    for (const Case& c :
         {Case{"back.png", "PNG", Qt::red}, Case{"photo.JPG", "JPG", Qt::blue},
          Case{"lies.png", "JPG", Qt::green}, Case{"cached0123", "PNG", Qt::yellow}}) {
        const QString path = folder + "/" + c.file;
        ASSERT_TRUE(filled(c.colour).save(path, c.format)) << c.file.toStdString();
        EXPECT_EQ(LocalImageProvider::path_of(LocalImageProvider::url_of(path).path().mid(1)),
                  path);
        const QImage image = request(path);
        ASSERT_FALSE(image.isNull()) << c.file.toStdString();
        EXPECT_EQ(image.size(), QSize(40, 30));
        // JPEG is lossy: the colour is close, not equal.
        const QColor seen = image.pixelColor(20, 15);
        EXPECT_LT(std::abs(seen.red() - c.colour.red()) +
                      std::abs(seen.green() - c.colour.green()) +
                      std::abs(seen.blue() - c.colour.blue()),
                  24)
            << c.file.toStdString();
    }
    EXPECT_TRUE(request(folder + "/missing.png").isNull());

    // A prefetched picture is handed to its first request; later ones read the file again.
    LocalImageProvider provider;
    const QString path = folder + "/back.png";
    provider.prefetch(path);
    const QString id = LocalImageProvider::url_of(path).path().mid(1);
    EXPECT_EQ(provider.requestImage(id, nullptr, {}).pixelColor(5, 5), QColor(Qt::red));
    ASSERT_TRUE(filled(Qt::cyan).save(path, "PNG"));
    EXPECT_EQ(provider.requestImage(id, nullptr, {}).pixelColor(5, 5), QColor(Qt::cyan));
    EXPECT_TRUE(LocalImageProvider::path_of("not base64 !").isEmpty());
    EXPECT_TRUE(LocalImageProvider::url_of("").isEmpty());
}

}  // namespace veltmark
