#include "gui/theme/theme.h"

#include <QRegularExpression>

#include "gui/theme/label_markup.h"

namespace veltmark {

namespace {

// The shipped community colour, used until the configuration is read.
QString& configured_dominant() {
    static QString value = QStringLiteral("#2FA7D4CC");
    return value;
}

QString& configured_font() {
    static QString value;
    return value;
}

}  // namespace

QColor parse_rgba_color(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^#?([0-9A-Fa-f]{6})([0-9A-Fa-f]{2})?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return {};
    const uint rgb = m.captured(1).toUInt(nullptr, 16);
    const int alpha = m.captured(2).isEmpty() ? 255 : m.captured(2).toInt(nullptr, 16);
    return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, alpha);
}

Theme::Theme(const QString& dominant, const QString& font_family, QObject* parent)
    : QObject(parent), dominant_(parse_rgba_color(dominant)), font_family_(font_family) {
    if (!dominant_.isValid()) dominant_ = parse_rgba_color(QStringLiteral("#2FA7D4CC"));
    if (font_family_.isEmpty()) font_family_ = QStringLiteral("DejaVu Sans");
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    return new Theme(configured_dominant(), configured_font());
}

void Theme::configure(const QString& dominant, const QString& font_family) {
    configured_dominant() = dominant;
    configured_font() = font_family;
}

QColor Theme::selection() const {
    QColor c = dominant_;
    c.setAlphaF(0.8f);
    return c;
}

QString Theme::rich(const QString& text, bool markup) const {
    return markup_to_rich_text(text, markup);
}

}  // namespace veltmark
