#pragma once
// The rules of a button that reacts to the pointer: hover colours, the hover
// sound once per hover, the click sound on a press, a forced hover look, enabling and disabling,
// and an optional fixed text prefix.
#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QString>

namespace veltmark {

class HoverButtonController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // From the hover behaviour.
    Q_PROPERTY(bool mouse_hover READ mouse_hover WRITE set_mouse_hover NOTIFY mouse_hover_changed)
    Q_PROPERTY(bool force_hover READ force_hover WRITE set_force_hover NOTIFY force_hover_changed)
    Q_PROPERTY(bool disabled READ disabled NOTIFY disabled_changed)
    // An invalid colour stands for an empty one.
    Q_PROPERTY(QColor color_normal MEMBER color_normal_ NOTIFY colors_changed)
    Q_PROPERTY(QColor color_hover MEMBER color_hover_ NOTIFY colors_changed)
    Q_PROPERTY(QColor bgcolor_normal MEMBER bgcolor_normal_ NOTIFY colors_changed)
    Q_PROPERTY(QColor bgcolor_hover MEMBER bgcolor_hover_ NOTIFY colors_changed)
    Q_PROPERTY(QString text_prefix MEMBER text_prefix_ NOTIFY text_prefix_changed)
    // What the view shows.
    Q_PROPERTY(QColor text_color READ text_color NOTIFY look_changed)
    Q_PROPERTY(QColor background_color READ background_color NOTIFY look_changed)
    Q_PROPERTY(bool has_background READ has_background NOTIFY look_changed)
    Q_PROPERTY(bool hover_look READ hover_look NOTIFY look_changed)

  public:
    explicit HoverButtonController(QObject* parent = nullptr);

    bool mouse_hover() const { return mouse_hover_; }
    void set_mouse_hover(bool hovered);
    bool force_hover() const { return force_hover_; }
    void set_force_hover(bool force);
    bool disabled() const { return disabled_; }
    QColor text_color() const { return text_color_; }
    QColor background_color() const { return background_color_; }
    bool has_background() const { return background_color_.isValid(); }
    bool hover_look() const { return hover_look_; }

    // Applies a hover state: the remembered one, with or without the sound.
    Q_INVOKABLE void on_hover(bool hovered, bool sound = true);
    // The button was pressed: the click sound, unless it is disabled.
    Q_INVOKABLE void on_press();
    Q_INVOKABLE void disable();
    Q_INVOKABLE void enable();
    // The text as shown: with the prefix put in front when it lacks it.
    Q_INVOKABLE QString prefixed(const QString& text) const;

  signals:
    void mouse_hover_changed();
    void force_hover_changed();
    void disabled_changed();
    void colors_changed();
    void text_prefix_changed();
    void look_changed();
    // The view plays the named UI sound.
    void play_sound(const QString& name);

  private:
    void set_look(const QColor& text, const QColor& background, bool hover);

    bool mouse_hover_ = false;
    bool force_hover_ = false;
    bool disabled_ = false;
    QColor color_normal_{255, 255, 255, 255};
    QColor color_hover_;
    QColor bgcolor_normal_;
    QColor bgcolor_hover_;
    QString text_prefix_;
    QColor text_color_{255, 255, 255, 255};
    QColor background_color_;
    bool hover_look_ = false;
};

}  // namespace veltmark
