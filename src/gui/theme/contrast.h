#pragma once
// Readable colours: the WCAG 2.1 contrast of two colours, and the shades the
// theme derives from the community's colour so that texts and control edges
// stay readable whatever colour a community picks.
#include <QColor>

namespace veltmark {

// The colour shown when colour is drawn over an opaque backdrop.
QColor composite(const QColor& color, const QColor& backdrop);

// The WCAG contrast ratio of two opaque colours, from 1 to 21.
double contrast_ratio(const QColor& a, const QColor& b);

// The colour, darkened step by step until text drawn on it in text_color
// reaches minimum.
QColor darkened_until(const QColor& color, const QColor& text_color, double minimum);

// The colour, mixed towards white step by step until it reaches minimum
// against background.
QColor lightened_until(const QColor& color, const QColor& background, double minimum);

}  // namespace veltmark
