#pragma once
// The choice of a drop-down selector: its values, the chosen text and the
// colour of its "V" square.
#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

namespace veltmark {

class DropdownController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList values READ values WRITE set_values NOTIFY values_changed)
    // "default" is a reserved word in QML.
    Q_PROPERTY(QString default_value READ default_value WRITE set_default_value NOTIFY
                   default_value_changed)
    Q_PROPERTY(QString text READ text NOTIFY text_changed)
    Q_PROPERTY(bool hovered MEMBER hovered_ NOTIFY look_changed)
    Q_PROPERTY(bool disabled MEMBER disabled_ NOTIFY look_changed)
    Q_PROPERTY(QColor selection_color MEMBER selection_color_ NOTIFY look_changed)
    Q_PROPERTY(QColor square_color READ square_color NOTIFY look_changed)

  public:
    explicit DropdownController(QObject* parent = nullptr);

    QStringList values() const { return values_; }
    void set_values(const QStringList& values);
    QString default_value() const { return default_; }
    void set_default_value(const QString& value);
    QString text() const { return text_; }
    QColor square_color() const;
    // The colour of an entry of the list, hovered or not.
    Q_INVOKABLE QColor entry_color(bool hovered) const;
    // An entry was released.
    Q_INVOKABLE void select(const QString& value);

  signals:
    void values_changed();
    void default_value_changed();
    void text_changed();
    void look_changed();

  private:
    void set_text(const QString& text);

    QStringList values_;
    QString default_;
    QString text_;
    bool hovered_ = false;
    bool disabled_ = false;
    QColor selection_color_;
};

}  // namespace veltmark
