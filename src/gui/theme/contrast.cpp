/*
 * Computes WCAG relative luminance and contrast ratio, and derives colours that reach a wanted
 * ratio by small repeated steps toward black or toward white, stopping after STEPS steps.
 */
#include "gui/theme/contrast.h"

#include <cmath>

namespace veltmark {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Enough steps to reach black or white from any colour.
constexpr int STEPS = 100;

}  // namespace

QColor composite(const QColor& color, const QColor& backdrop) {
    const double a = color.alphaF();
    return QColor::fromRgbF(static_cast<float>(color.redF() * a + backdrop.redF() * (1 - a)),
                            static_cast<float>(color.greenF() * a + backdrop.greenF() * (1 - a)),
                            static_cast<float>(color.blueF() * a + backdrop.blueF() * (1 - a)));
}

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 terms keep the ratio finite for black: white on black gives (1 + 0.05) / (0 + 0.05)
    // = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor darkened_until(const QColor& color, const QColor& text_color, double minimum) {
    QColor c = color;
    // Each step scales the channels by 0.97, leaving about 5% of the start after 100 steps; if the
    // minimum is still not met, the last colour is returned.
    for (int i = 0; i < STEPS && contrast_ratio(c, text_color) < minimum; ++i)
        c = QColor::fromRgbF(c.redF() * 0.97f, c.greenF() * 0.97f, c.blueF() * 0.97f);
    return c;
}

QColor lightened_until(const QColor& color, const QColor& background, double minimum) {
    QColor c = color;
    // Each step closes 5% of the gap to white, leaving about 0.6% after 100 steps; fromRgbF drops
    // any alpha, so the result is opaque.
    for (int i = 0; i < STEPS && contrast_ratio(c, background) < minimum; ++i)
        c = QColor::fromRgbF(c.redF() + (1 - c.redF()) * 0.05f,
                             c.greenF() + (1 - c.greenF()) * 0.05f,
                             c.blueF() + (1 - c.blueF()) * 0.05f);
    return c;
}

}  // namespace veltmark
