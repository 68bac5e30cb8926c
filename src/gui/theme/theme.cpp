/*
 * Derives the theme's colours once in the constructor, and keeps the configuration that create()
 * reads in two function-local statics. configure() has to run before the QML engine first asks for
 * the singleton; until then the shipped colour and no font files are used.
 */
#include "gui/theme/theme.h"

#include <spdlog/spdlog.h>

#include <QFontDatabase>
#include <QRegularExpression>

#include "gui/theme/contrast.h"
#include "gui/theme/label_markup.h"
#include "utils/markup_escape.h"

namespace veltmark {

namespace {

// The shipped community colour, used until the configuration is read.
QString& configured_dominant() {
    static QString value = QStringLiteral("#2FA7D4CC");
    return value;
}

QStringList& configured_fonts() {
    static QStringList value;
    return value;
}

}  // namespace

QColor parse_rgba_color(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^#?([0-9A-Fa-f]{6})([0-9A-Fa-f]{2})?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return {};
    // Example: "#2FA7D4CC" gives rgb 0x2FA7D4 and alpha 0xCC (204); without the last two digits
    // the alpha is 255.
    const uint rgb = m.captured(1).toUInt(nullptr, 16);
    const int alpha = m.captured(2).isEmpty() ? 255 : m.captured(2).toInt(nullptr, 16);
    return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, alpha);
}

Theme::Theme(const QString& dominant, const QString& font_family, QObject* parent)
    : QObject(parent), dominant_(parse_rgba_color(dominant)), font_family_(font_family) {
    // An invalid configured colour falls back to the shipped colour, and an empty family to the
    // named default.
    if (!dominant_.isValid()) dominant_ = parse_rgba_color(QStringLiteral("#2FA7D4CC"));
    if (font_family_.isEmpty()) font_family_ = QStringLiteral("DejaVu Sans");
    // 4.8 rather than 4.5: a margin for the rounding of drawn colours.
    button_ = darkened_until(composite(dominant_, window()), text(), 4.8);
    // Hovered buttons get darker; one that is nearly black already gets a grey.
    button_hover_ = button_.valueF() < 0.15
                        ? QColor::fromHsvF(button_.hsvHueF(), button_.hsvSaturationF(), 0.3f)
                        : button_.darker(135);
    QColor opaque = dominant_;
    // The alpha is dropped first, because the contrast functions measure opaque colours.
    opaque.setAlpha(255);
    accent_ = readable(opaque);
}

QColor Theme::lightest_backdrop() {
    QColor lightest = Qt::black;
    // Each panel is flattened over white, and the one with the lowest contrast to white text wins;
    // starting from black, which has the highest possible contrast, lets any lower panel replace
    // it.
    for (const QColor& panel : {overlay(), screenBackground(), popupBackground()}) {
        const QColor over_white = composite(panel, Qt::white);
        if (contrast_ratio(over_white, text()) < contrast_ratio(lightest, text()))
            lightest = over_white;
    }
    return lightest;
}

QColor Theme::readable(const QColor& color) {
    return lightened_until(color, lightest_backdrop(), 4.6);
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    return new Theme(configured_dominant(), load_fonts(configured_fonts()));
}

void Theme::configure(const QString& dominant, const QStringList& font_files) {
    configured_dominant() = dominant;
    configured_fonts() = font_files;
}

QString Theme::load_fonts(const QStringList& font_files) {
    QString family;
    for (const QString& file : font_files) {
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0) {
            spdlog::warn("Theme: Could not load the font {}", file.toStdString());
            continue;
        }
        // Only the first loaded file sets the family, though later files are still registered; if
        // none loads, the empty result makes the constructor use its default family.
        if (family.isEmpty()) family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    return family;
}

QColor Theme::selection() const {
    QColor c = dominant_;
    c.setAlphaF(0.8f);
    return c;
}

QString Theme::rich(const QString& text, bool markup) const {
    return markup_to_rich_text(text, markup);
}

QString Theme::escaped(const QString& text) const {
    return QString::fromStdString(escape_markup(text.toStdString()));
}

}  // namespace veltmark
