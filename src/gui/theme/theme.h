#pragma once
// The one place of the window's look: colours, fonts and sizes. The dominant
// colour comes from the community's configuration.
#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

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
    QColor link() const { return QColor(0x35, 0x72, 0xb0); }
    QColor error() const { return QColor(0xff, 0, 0); }
    QColor text() const { return Qt::white; }
    QColor textDim() const { return QColor(0xd0, 0xd0, 0xd0); }
    QColor window() const { return QColor(0x20, 0x20, 0x20); }
    QColor panel() const { return QColor(0, 0, 0, 0x99); }
    QColor popupBackground() const { return QColor(0x26, 0x2a, 0x2e, 0xf2); }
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
    QString font_family_;
};

}  // namespace veltmark
