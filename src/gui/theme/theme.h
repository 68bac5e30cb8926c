#pragma once
// The one place of the window's look: colours, fonts and sizes. The dominant
// colour comes from the community's configuration.
#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include "gui/theme/label_markup.h"

class QQmlEngine;
class QJSEngine;

namespace veltmark {

// "#RRGGBBAA", "RRGGBBAA", "#RRGGBB" or "RRGGBB" (alpha 1); invalid otherwise.
QColor parse_rgba_color(const QString& text);

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor dominant READ dominant CONSTANT)
    Q_PROPERTY(QColor selection READ selection CONSTANT)
    Q_PROPERTY(QColor link READ link CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor textDim READ textDim CONSTANT)
    Q_PROPERTY(QColor window READ window CONSTANT)
    Q_PROPERTY(QColor panel READ panel CONSTANT)
    Q_PROPERTY(QColor popupBackground READ popupBackground CONSTANT)
    Q_PROPERTY(QColor overlay READ overlay CONSTANT)
    Q_PROPERTY(QColor screenBackground READ screenBackground CONSTANT)
    Q_PROPERTY(QColor button READ button CONSTANT)
    Q_PROPERTY(QColor buttonHover READ buttonHover CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor focusRing READ focusRing CONSTANT)
    Q_PROPERTY(QColor controlBorder READ controlBorder CONSTANT)
    Q_PROPERTY(QColor controlFill READ controlFill CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor complete READ complete CONSTANT)
    Q_PROPERTY(QColor incomplete READ incomplete CONSTANT)
    Q_PROPERTY(QColor progressTrack READ progressTrack CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(int fontSize READ fontSize CONSTANT)
    Q_PROPERTY(int smallFontSize READ smallFontSize CONSTANT)
    Q_PROPERTY(int titleFontSize READ titleFontSize CONSTANT)
    Q_PROPERTY(int buttonHeight READ buttonHeight CONSTANT)
    Q_PROPERTY(int spacing READ spacing CONSTANT)

  public:
    // dominant: the configuration's "dominant_color"; font_family: the
    // shipped font once loaded, else the system's default.
    Theme(const QString& dominant, const QString& font_family, QObject* parent = nullptr);

    // The engine's instance: made from what configure() was given last. The
    // font files are registered then, when the first view needs the theme.
    static Theme* create(QQmlEngine*, QJSEngine*);
    static void configure(const QString& dominant, const QStringList& font_files);
    // Registers the font files; the family of the first one that loads.
    static QString load_fonts(const QStringList& font_files);

    QColor dominant() const { return dominant_; }
    // The dominant colour's red, green and blue with alpha 0.8.
    QColor selection() const;
    // The links' colour, readable on every panel.
    QColor link() const { return readable(QColor(LINK_COLOR)); }
    QColor error() const { return QColor(0xff, 0, 0); }
    static QColor text() { return Qt::white; }
    QColor textDim() const { return QColor(0xd0, 0xd0, 0xd0); }
    QColor window() const { return QColor(0x20, 0x20, 0x20); }
    QColor panel() const { return QColor(0, 0, 0, 0x99); }
    static QColor popupBackground() { return QColor(0x26, 0x2a, 0x2e, 0xf2); }
    // Panels over the background picture, which may be any picture: dark enough
    // that texts read on them even over a white one.
    static QColor overlay() { return QColor(0, 0, 0, 0xcc); }
    // The preferences' backdrop.
    static QColor screenBackground() { return QColor(0x0d, 0x0d, 0x0f, 0xe0); }
    // Buttons: the community's colour, darkened until white text reads on it.
    QColor button() const { return button_; }
    QColor buttonHover() const { return button_hover_; }
    // The community's colour for headings, button edges and progress, lightened
    // until it reads on every panel.
    QColor accent() const { return accent_; }
    QColor focusRing() const { return Qt::white; }
    // Edges and fill of check boxes, radio buttons, text fields and drop-downs.
    QColor controlBorder() const { return QColor(0xa0, 0xa0, 0xa0); }
    QColor controlFill() const { return QColor(0xff, 0xff, 0xff, 0x1a); }
    QColor warning() const { return QColor(0xff, 0x80, 0x80); }
    QColor complete() const { return QColor(0x4c, 0xaf, 0x50); }
    QColor incomplete() const { return QColor(0x9e, 0x9e, 0x9e); }
    QColor progressTrack() const { return QColor(0xff, 0xff, 0xff, 0x1f); }
    // The lightest that a panel behind a text gets: each panel over a white picture.
    static QColor lightest_backdrop();
    // A colour given in markup, lightened until it reads on every panel.
    static QColor readable(const QColor& color);
    QString fontFamily() const { return font_family_; }
    int fontSize() const { return 15; }
    int smallFontSize() const { return 12; }
    int titleFontSize() const { return 18; }
    int buttonHeight() const { return 40; }
    int spacing() const { return 8; }

    // The label markup as rich text; markup off shows the text literally.
    Q_INVOKABLE QString rich(const QString& text, bool markup = true) const;
    // A text from outside, to be put into a marked-up text and shown as typed.
    Q_INVOKABLE QString escaped(const QString& text) const;

  private:
    QColor dominant_;
    QColor button_;
    QColor button_hover_;
    QColor accent_;
    QString font_family_;
};

}  // namespace veltmark
