#pragma once
// The launcher window's root: its full-size background picture, the shipped
// one or the selected server's, downloaded once and kept in a file cache. A
// change of picture cross-fades.
#include <QtQml/qqmlregistration.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantAnimation>
#include <memory>
#include <optional>

#include "gui/main_window/background_cache.h"
#include "json/input_limits.h"

namespace veltmark {

class Settings;

// Limits for pictures from the network: the body, and the picture's size
// once decoded, both checked before decoding.
inline constexpr qint64 MAX_BACKGROUND_BYTES = BACKGROUND_DOWNLOAD.max_bytes;
inline constexpr qint64 MAX_BACKGROUND_PIXELS = BACKGROUND_MAX_PIXELS;

// Raises Qt's limit on a decoded picture's memory (256 MB by default) to what
// the largest background allowed takes, so that the pixel limit is the one
// in force.
void allow_background_pictures();

class MainWidgetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The two pictures: background, and background_new drawn above it.
    Q_PROPERTY(QString background READ background NOTIFY background_changed)
    Q_PROPERTY(QString background_new READ background_new NOTIFY background_new_changed)
    Q_PROPERTY(QUrl background_url READ background_url NOTIFY background_changed)
    Q_PROPERTY(QUrl background_new_url READ background_new_url NOTIFY background_new_changed)
    Q_PROPERTY(qreal new_opacity READ new_opacity NOTIFY new_opacity_changed)
    Q_PROPERTY(bool fading READ fading NOTIFY fading_changed)
    Q_PROPERTY(QString default_background MEMBER default_background_ NOTIFY options_changed)
    Q_PROPERTY(QString cache_dir READ cache_dir WRITE set_cache_dir NOTIFY options_changed)
    Q_PROPERTY(int fade_ms MEMBER fade_ms_ NOTIFY options_changed)

  public:
    explicit MainWidgetController(QObject* parent = nullptr);
    ~MainWidgetController() override;

    // Where the last picture is remembered; without settings nothing is.
    void set_settings(Settings* settings) { settings_ = settings; }
    // The pictures' addresses go through the LocalImageProvider, which the
    // engine showing them must have.
    void use_local_image_provider() { use_provider_ = true; }

    QString background() const { return background_; }
    QString background_new() const { return background_new_; }
    QUrl background_url() const { return local_url(background_); }
    QUrl background_new_url() const { return local_url(background_new_); }
    qreal new_opacity() const { return new_opacity_; }
    bool fading() const { return anim_ != nullptr; }
    QString cache_dir() const { return cache_.folder(); }
    void set_cache_dir(const QString& folder);
    const BackgroundCache& cache() const { return cache_; }

    // Shows the remembered picture at once.
    Q_INVOKABLE void on_next_frame();
    // The picture on_next_frame shows: the remembered one, else the default.
    QString first_picture() const;
    // The selected server's background address, or null for the default picture.
    Q_INVOKABLE void set_background(const QVariant& url);
    // A picture file, or null for the default picture.
    Q_INVOKABLE void set_background_path(const QVariant& path, bool use_transition = true);
    Q_INVOKABLE QString map_file(const QString& url) const { return cache_.map_file(url); }
    void save_file(const QString& url, const QByteArray& data) const {
        cache_.save_file(url, data);
    }

  signals:
    void background_changed();
    void background_new_changed();
    void new_opacity_changed();
    void fading_changed();
    void options_changed();
    // Every finished download, shown or not, and whether it was kept.
    void download_finished(const QString& url, bool cached);

  private:
    QUrl local_url(const QString& path) const;
    void fetched(QNetworkReply* reply, const QString& url);
    void set_background_source(const QString& path);
    void set_new_source(const QString& path);
    void set_new_opacity(qreal opacity);

    Settings* settings_ = nullptr;
    bool use_provider_ = false;
    BackgroundCache cache_;
    QString default_background_;
    int fade_ms_ = 2000;
    QString background_;
    QString background_new_;
    qreal new_opacity_ = 0;
    std::optional<QString> last_background_url_;
    QPointer<QVariantAnimation> anim_;
    // Made by the first request: building one costs the window's start-up.
    std::unique_ptr<QNetworkAccessManager> network_;
    QNetworkAccessManager& network();
};

}  // namespace veltmark
