/*
 * Tests the background picture path of MainWidgetController: an http address is downloaded from a
 * local test server, checked, stored in a file cache named by a digest of the address, then faded
 * in and remembered in settings. The Background fixture builds a controller with test settings, a
 * cache folder and a default picture, and serves good, slow, broken, oversized and missing
 * pictures. Tests wait on download_finished, whose second argument reports success, and on
 * fading_changed to see a fade end. BackgroundCache is also tested on its own.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <atomic>

#include "gui/main_window/main_widget_controller.h"
#include "support/fakes/test_settings.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"

namespace veltmark {

namespace {

// Encodes a solid 40x30 picture as PNG bytes in memory, both for server replies and for local
// files.
std::string png(QColor color) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Builds a 54-byte BMP header, a 14-byte file header then a 40-byte info header, all
// little-endian. It announces 10000x9000 pixels at 24 bits while only 3000 bytes of data follow,
// so a decoder has to refuse by the announced size rather than by what arrives.
std::string huge_bmp_header() {
    std::string h;
    // Appends the low `bytes` bytes of v, least significant first; 54 written with 4 bytes gives
    // 0x36, 0, 0, 0.
    auto le = [&h](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    h += "BM";
    le(54 + 3000, 4);  // file size
    le(0, 4);
    le(54, 4);     // pixel data offset
    le(40, 4);     // info header size
    le(10000, 4);  // width
    le(9000, 4);   // height
    le(1, 2);      // planes
    le(24, 2);     // bits per pixel
    for (int i = 0; i < 6; ++i) le(0, 4);
    return h;
}

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

class Background : public testing::Test {
  protected:
    Background() {
        test::qt_app();
        test::write_file(tmp_ / "back.png", png(Qt::black));
        controller.set_settings(&*settings);
        controller.set_cache_dir(q(tmp_ / "filecache"));
        controller.setProperty("default_background", q(tmp_ / "back.png"));
        // A 50 ms fade keeps wait_fade short.
        controller.setProperty("fade_ms", 50);
        // The start-up picture (none remembered) shows first.
        QCoreApplication::processEvents();
    }

    QString url(const std::string& path) const { return QString::fromStdString(server.url(path)); }
    // A QSignalSpy records emissions made before wait(), so a download that already ended returns
    // at once; otherwise this waits up to 15 s.
    bool wait_download() { return finished.count() > 0 || finished.wait(15000); }
    bool wait_fade() {
        QSignalSpy faded(&controller, &MainWidgetController::fading_changed);
        // The spy exists before fading() is read, so a fade that ends between the two is not
        // missed; with no fade running this returns true straight away.
        return !controller.fading() || faded.wait(5000);
    }
    // Lists only regular files in the controller's cache folder, which is what the tests count.
    std::vector<std::string> cache_files() const {
        std::vector<std::string> names;
        for (const QString& n : QDir(controller.cache_dir()).entryList(QDir::Files))
            names.push_back(n.toStdString());
        return names;
    }

    test::TempDir tmp_;
    test::TestSettings settings;
    // Counts requests for /pic.png; it is raised inside the server handler and read by the test,
    // hence atomic.
    std::atomic<int> hits{0};
    test::HttpServer server{[this](httplib::Server& s) {
        s.Get("/pic.png", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content(png(Qt::red), "image/png");
        });
        s.Get("/slow.png", [this](const httplib::Request&, httplib::Response& res) {
            // The 700 ms delay leaves time for the test to make another choice before this
            // download ends.
            server.pause(std::chrono::milliseconds(700));
            res.set_content(png(Qt::green), "image/png");
        });
        s.Get("/broken.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("this is not a picture", "image/png");
        });
        // A header that announces a picture of ninety million pixels.
        s.Get("/huge.bmp", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(huge_bmp_header() + std::string(3000, 'x'), "image/bmp");
        });
        s.Get("/big.png", [](const httplib::Request&, httplib::Response& res) {
            // 25 * 1024 * 1024 = 26214400 bytes, above the 20971520-byte limit named in the
            // expected log line, streamed as zero chunks of at most 64 KiB.
            const size_t size = 25 * 1024 * 1024;
            res.set_content_provider(
                size, "image/png", [](size_t, size_t length, httplib::DataSink& sink) {
                    const std::string chunk(std::min<size_t>(length, 65536), '\0');
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        s.Get("/missing.png",
              [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        // 6000x6000 at 16 bits a channel: 288 MB decoded, within 40 megapixels.
        s.Get("/large.png", [](const httplib::Request&, httplib::Response& res) {
            // 6000 * 6000 = 36 million pixels at 8 bytes each gives 288000000 bytes decoded.
            QImage image(6000, 6000, QImage::Format_RGBA64);
            image.fill(QColor(10, 20, 30));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            res.set_content(bytes.toStdString(), "image/png");
        });
    }};
    MainWidgetController controller;
    // The spy connects to controller, so it must be declared after it: members are built in
    // declaration order.
    QSignalSpy finished{&controller, &MainWidgetController::download_finished};
};

}  // namespace

TEST(BackgroundCache, NamesAFileByTheAddressDigestAndReplacesItWhole) {
    test::TempDir tmp;
    const BackgroundCache cache(q(tmp / "filecache"));
    // map_file only computes the name; the exact digest pins the cache layout, so changing how
    // names are derived fails here.
    const QString file = cache.map_file("https://example.org/back.png");
    EXPECT_EQ(file, q(tmp / "filecache" /
                      "8f3a59dbdc0166c353ba71c583d1847531f9e0536adeccabcce28b02b3ddec1e"));
    cache.save_file("https://example.org/back.png", "old");
    // The second save replaces the first whole: the file holds only the new bytes and the folder
    // keeps a single file.
    cache.save_file("https://example.org/back.png", "new bytes");
    EXPECT_EQ(test::read_file(file.toStdString()), "new bytes");
    EXPECT_EQ(QDir(q(tmp / "filecache")).entryList(QDir::Files),
              QStringList{QFileInfo(file).fileName()});
}

TEST_F(Background, AFetchedPictureIsCachedAndTheSameAddressTwiceFetchesOnce) {
    controller.set_background(url("/pic.png"));
    ASSERT_TRUE(wait_download());
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    const QString cached = controller.map_file(url("/pic.png"));
    // Right after the download the cached file is fading in as background_new while background
    // still shows the old picture.
    EXPECT_TRUE(controller.fading());
    EXPECT_EQ(controller.background_new(), cached);
    ASSERT_TRUE(wait_fade());
    EXPECT_EQ(controller.background(), cached);
    EXPECT_EQ(controller.new_opacity(), 0);
    EXPECT_EQ(settings->get("last_custom_background"), cached.toStdString());
    EXPECT_EQ(cache_files(), std::vector<std::string>{QFileInfo(cached).fileName().toStdString()});

    // The capture starts here so only the lines of the repeated request are checked.
    test::LogCapture log;
    controller.set_background(url("/pic.png"));
    EXPECT_FALSE(controller.fading());
    // Still one request: the cached file is reused without contacting the server.
    EXPECT_EQ(hits.load(), 1);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "Background: Background already fetched. Reusing cached data.",
                  "Background: The requested background is already used. Not doing anything."}));

    // No background fades back to the default picture.
    controller.set_background(QVariant());
    ASSERT_TRUE(wait_fade());
    EXPECT_EQ(controller.background(), q(tmp_ / "back.png"));
    EXPECT_TRUE(settings->get("last_custom_background").is_null());
}

TEST_F(Background, ABadPictureIsNeitherCachedNorShown) {
    struct Case {
        const char* path;
        const char* line;
    };
    const Case cases[] = {
        {"/broken.png", "Background: The image downloaded could not be correctly loaded: "},
        {"/huge.bmp",
         "Background: The image downloaded could not be correctly loaded: The picture is too "
         "large: 10000x9000"},
        {"/big.png",
         "Background: The image downloaded could not be correctly loaded: the download is larger "
         "than 20971520 bytes"},
        {"/missing.png", "Background: Fetching the background image failed"},
    };
    controller.set_background_path(QVariant(), false);
    for (const auto& c : cases) {
        // Cleared so wait_download waits for this case's signal instead of seeing an earlier one.
        finished.clear();
        test::LogCapture log;
        controller.set_background(url(c.path));
        ASSERT_TRUE(wait_download()) << c.path;
        EXPECT_FALSE(finished.at(0).at(1).toBool()) << c.path;
        EXPECT_TRUE(log.contains(c.line)) << c.path << "\n" << log.text();
        // The default picture stays and no fade starts for any bad download.
        EXPECT_EQ(controller.background(), q(tmp_ / "back.png"));
        EXPECT_FALSE(controller.fading());
    }
    // No failed download leaves a file in the cache.
    EXPECT_TRUE(cache_files().empty());
}

// A background comes over http or https only: a local file (a FIFO or a
// terminal would block the window) or another scheme is refused unread.
TEST_F(Background, OnlyWebAddressesAreFetched) {
    test::write_file(tmp_ / "local.png", png(Qt::red));
    controller.set_background_path(QVariant(), false);
    const QString addresses[] = {
        QUrl::fromLocalFile(q(tmp_ / "local.png")).toString(),
        q(tmp_ / "local.png"),
        QStringLiteral("ftp://127.0.0.1/pic.png"),
        QStringLiteral("data:image/png;base64,") +
            QByteArray::fromStdString(png(Qt::red)).toBase64(),
        QStringLiteral("qrc:/Launcher/images/back.png"),
    };
    for (const QString& address : addresses) {
        // Cut to 80 characters because the data address carries a whole PNG in base64.
        SCOPED_TRACE(address.left(80).toStdString());
        finished.clear();
        test::LogCapture log;
        controller.set_background(address);
        ASSERT_TRUE(wait_download());
        EXPECT_FALSE(finished.at(0).at(1).toBool());
        // Each address is refused without reading, yet download_finished still fires, with
        // failure.
        EXPECT_TRUE(log.contains("Background: Refusing the background address")) << log.text();
        EXPECT_EQ(controller.background(), q(tmp_ / "back.png"));
    }
    EXPECT_TRUE(cache_files().empty());
}

// The largest picture the pixel limit allows decodes although Qt's own
// allocation limit would refuse it.
TEST_F(Background, APictureWithinThePixelLimitIsShown) {
    controller.set_background(url("/large.png"));
    ASSERT_TRUE(wait_download());
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    // The one cached file is the large picture, stored once it decoded.
    EXPECT_EQ(cache_files().size(), 1u);
}

TEST_F(Background, ADownloadThatEndsAfterAnotherChoiceIsCachedButNotShown) {
    controller.set_background_path(QVariant(), false);
    controller.set_background(url("/slow.png"));
    // Choosing no background while the slow download is still running.
    controller.set_background(QVariant());
    ASSERT_TRUE(wait_download());
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    // The late download still lands in the cache even though it is not shown.
    EXPECT_TRUE(QFileInfo::exists(controller.map_file(url("/slow.png"))));
    EXPECT_FALSE(controller.fading());
    EXPECT_EQ(controller.background(), q(tmp_ / "back.png"));
}

TEST_F(Background, StartShowsTheRememberedPictureAtOnce) {
    // A cache file without suffix, as the controller's own cache names have none.
    test::write_file(tmp_ / "cached", png(Qt::blue));
    settings->set("last_custom_background", q(tmp_ / "cached").toStdString());
    test::LogCapture log;
    MainWidgetController started;
    started.set_settings(&*settings);
    // Lets the new controller's start-up work run; the remembered picture is set directly, without
    // a fade.
    QCoreApplication::processEvents();
    EXPECT_EQ(started.background(), q(tmp_ / "cached"));
    EXPECT_FALSE(started.fading());
    EXPECT_TRUE(log.contains("MainWidget: Settings background to: " + (tmp_ / "cached").string()));
}

}  // namespace veltmark
