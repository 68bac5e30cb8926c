/*
 * Shows the window's background: at start the remembered or default picture, later a server's
 * picture. That picture is fetched over http or https, checked, cached under its address, and then
 * cross-faded in. set_background resolves an address either to a cached file or to a download
 * whose reply comes back in fetched, and both paths end in set_background_path. That method
 * records the choice in the settings, then either swaps background at once or fades background_new
 * in above it. anim_ is non-null only while a fade runs, and the fading property follows it.
 */
#include "gui/main_window/main_widget_controller.h"

#include <spdlog/spdlog.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "gui/main_window/local_image_provider.h"
#include "gui/network/bounded_reply.h"
#include "utils/settings.h"

namespace veltmark {

namespace {

// Null, invalid and empty all count as no value, which callers turn into the default picture.
std::optional<QString> nullable_text(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Why the picture cannot be shown, or nothing when it decodes within the limits.
std::optional<QString> check_picture(const QByteArray& data, const QString& url) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const QString path = QUrl(url).path();
    const QString extension = path.section(QLatin1Char('.'), -1).toLower();
    QImageReader reader(&buffer, path.contains(QLatin1Char('.')) ? extension.toLatin1() : "");
    // The size is asked before read(), so a picture over the limit is refused undecoded. When no
    // size is known, this check is skipped and decoding goes on.
    const QSize size = reader.size();
    if (size.isValid() &&
        static_cast<qint64>(size.width()) * size.height() > MAX_BACKGROUND_PIXELS) {
        return QStringLiteral("The picture is too large: %1x%2")
            .arg(size.width())
            .arg(size.height());
    }
    const QImage image = reader.read();
    if (image.isNull()) return reader.errorString();
    return std::nullopt;
}

}  // namespace

void allow_background_pictures() {
    // The byte limit is rounded up to whole MiB, so a limit of 100 MiB plus one byte gives 101.
    constexpr int needed_mib =
        static_cast<int>((BACKGROUND_MAX_IMAGE_BYTES + (1 << 20) - 1) / (1 << 20));
    // The limit is only ever raised, so a higher limit set elsewhere stays.
    if (QImageReader::allocationLimit() < needed_mib) QImageReader::setAllocationLimit(needed_mib);
}

// The cache has an empty folder until set_cache_dir is called.
MainWidgetController::MainWidgetController(QObject* parent) : QObject(parent), cache_(QString()) {
    allow_background_pictures();
    // Running on the event loop lets set_settings and the default_background property, set right
    // after construction, take effect before the first picture is chosen.
    QTimer::singleShot(0, this, &MainWidgetController::on_next_frame);
}

MainWidgetController::~MainWidgetController() {
    if (anim_) anim_->stop();
}

void MainWidgetController::set_cache_dir(const QString& folder) {
    // An unchanged folder keeps the cache object and emits nothing.
    if (cache_.folder() == folder) return;
    cache_ = BackgroundCache(folder);
    emit options_changed();
}

QString MainWidgetController::first_picture() const {
    const auto value =
        settings_ ? settings_->get(setting::last_custom_background) : nlohmann::json();
    // A missing, non-string or empty stored value gives default_background_, the same picture
    // on_next_frame ends up showing.
    return value.is_string() && !value.get<std::string>().empty()
               ? QString::fromStdString(value.get<std::string>())
               : default_background_;
}

void MainWidgetController::on_next_frame() {
    if (!settings_) return;
    const auto value = settings_->get(setting::last_custom_background);
    const QString path = value.is_string() ? QString::fromStdString(value.get<std::string>()) : "";
    spdlog::info("MainWidget: Settings background to: {}",
                 value.is_string() ? value.get<std::string>() : std::string("None"));
    // There is no fade at start. A non-string stored value becomes null, which shows the default
    // and is stored back as null.
    set_background_path(path.isEmpty() ? QVariant() : QVariant(path), false);
}

void MainWidgetController::set_background(const QVariant& url_value) {
    // The address is kept so that fetched shows a download only if no other address was requested
    // since.
    last_background_url_ = nullable_text(url_value);
    if (!last_background_url_) {
        spdlog::info("Background: No background set");
        set_background_path(QVariant());
        return;
    }
    const QString url = *last_background_url_;
    // A local file or another scheme would be read on this thread, and may
    // never end (a FIFO, a terminal).
    if (!is_web_address(QUrl(url))) {
        spdlog::error(
            "Background: Refusing the background address {}: only http and https addresses are "
            "fetched",
            url.toStdString());
        // A refused address is reported as a failed download and leaves the current picture.
        emit download_finished(url, false);
        return;
    }
    // A file already under the address's digest is reused without fetching, and this method never
    // refreshes it.
    const QString cached = cache_.map_file(url);
    if (QFileInfo(cached).isFile()) {
        spdlog::info("Background: Background already fetched. Reusing cached data.");
        set_background_path(cached);
        return;
    }
    spdlog::info("Background: Fetching url: {}", url.toStdString());
    QNetworkReply* reply = bounded_get(network(), QUrl(url), BACKGROUND_DOWNLOAD);
    // The reply is handled in fetched; with this as the context, the connection ends if the
    // controller is destroyed.
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { fetched(reply, url); });
}

void MainWidgetController::fetched(QNetworkReply* reply, const QString& url) {
    // deleteLater comes first so the reply is freed on every return below.
    reply->deleteLater();
    // A non-empty cut_reason ends the handling first, whatever error the reply also reports.
    const QString cut = cut_reason(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!cut.isEmpty()) {
        spdlog::error("Background: The image downloaded could not be correctly loaded: {}",
                      cut.toStdString());
        emit download_finished(url, false);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        // A status of 400 or more is logged as an error; other failures log the reply's message at
        // info level.
        if (status >= 400) {
            spdlog::error("Background: Fetching the background image failed");
        } else {
            spdlog::info("Background: Fetching the background image raised an error: {}",
                         reply->errorString().toStdString());
        }
        emit download_finished(url, false);
        return;
    }
    const QByteArray data = body_of(reply);
    spdlog::info("Background: Fetching the background image succeeded! {}", url.toStdString());
    // Only a body that check_picture accepts reaches the cache, so cached files passed the size
    // and decode checks.
    if (auto problem = check_picture(data, url)) {
        spdlog::error("Background: The image downloaded could not be correctly loaded: {}",
                      problem->toStdString());
        emit download_finished(url, false);
        return;
    }
    try {
        cache_.save_file(url, data);
    } catch (const std::exception& e) {
        spdlog::error("Background: Could not cache the background image: {}", e.what());
        emit download_finished(url, false);
        return;
    }
    emit download_finished(url, true);
    // download_finished has been sent either way, but the picture is shown only if this is still
    // the last address set.
    if (last_background_url_ == url) set_background_path(cache_.map_file(url));
}

void MainWidgetController::set_background_path(const QVariant& path_value, bool use_transition) {
    // The setting records the given path, or null for the default, before the file is checked, so
    // even a missing file is remembered.
    const auto given = nullable_text(path_value);
    if (settings_) {
        settings_->set(setting::last_custom_background,
                       given ? nlohmann::json(given->toStdString()) : nlohmann::json());
    }
    const QString path = given ? *given : default_background_;
    // The same picture with no fade running changes nothing. While a fade runs, the call goes on
    // and replaces or cuts it.
    if (background_ == path && !anim_) {
        spdlog::info("Background: The requested background is already used. Not doing anything.");
        return;
    }
    spdlog::info("Background: setting background to: {}", path.toStdString());
    // For a missing file, the pictures stay as they are.
    if (!QFileInfo(path).isFile()) {
        spdlog::info("Background: Trying to set the background to an nonexistent file: {}",
                     path.toStdString());
        return;
    }
    set_new_opacity(0);
    // Without a transition, a running fade is dropped and anim_ cleared before fading_changed, so
    // fading reads false when listeners look.
    if (!use_transition) {
        if (anim_) {
            anim_->stop();
            anim_->deleteLater();
            anim_ = nullptr;
            emit fading_changed();
        }
        set_background_source(path);
        return;
    }
    // The new picture goes on the upper layer, while background_ stays beneath it until the fade
    // ends.
    set_new_source(path);
    if (anim_) {
        anim_->stop();
        anim_->deleteLater();
    }
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    // With the default 2000 ms, the opacity climbs linearly from 0 to 1 and is 0.5 after 1000 ms.
    anim->setDuration(fade_ms_);
    anim->setEasingCurve(QEasingCurve::Linear);
    connect(anim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { set_new_opacity(value.toReal()); });
    connect(anim, &QVariantAnimation::finished, this, [this, anim] {
        // A replaced animation does nothing here, since anim_ already points to its successor.
        if (anim_ != anim) return;
        // At the end the new picture becomes the lower layer and the upper layer is hidden again,
        // the same state as a change without transition.
        set_background_source(background_new_);
        set_new_opacity(0);
        anim_ = nullptr;
        anim->deleteLater();
        emit fading_changed();
    });
    anim_ = anim;
    emit fading_changed();
    anim->start();
}

void MainWidgetController::set_background_source(const QString& path) {
    // The setters emit only on a real change, so repeated values cause no redraw signals.
    if (background_ == path) return;
    background_ = path;
    emit background_changed();
}

void MainWidgetController::set_new_source(const QString& path) {
    if (background_new_ == path) return;
    background_new_ = path;
    emit background_new_changed();
}

void MainWidgetController::set_new_opacity(qreal opacity) {
    if (new_opacity_ == opacity) return;
    new_opacity_ = opacity;
    emit new_opacity_changed();
}

QNetworkAccessManager& MainWidgetController::network() {
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    return *network_;
}

QUrl MainWidgetController::local_url(const QString& path) const {
    if (path.isEmpty()) return {};
    // An empty path gives an empty address, whichever scheme is in use.
    return use_provider_ ? LocalImageProvider::url_of(path) : QUrl::fromLocalFile(path);
}

}  // namespace veltmark
