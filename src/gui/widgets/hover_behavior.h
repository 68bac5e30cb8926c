#pragma once
// Pointer-over detection for one item: it watches every pointer move over the
// item's window. An item scrolled out of sight inside a scrolling view is
// never hovered, even with the pointer where it would be drawn.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>

namespace veltmark {

// Whether a pointer at scene_pos hovers item: inside its rectangle and, for
// every enclosing scrolling view, inside the part of its content on show
// (bounds included; an axis whose content fits the view always passes).
bool pointer_hovers(const QQuickItem* item, QPointF scene_pos);

class HoverBehavior : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE set_target NOTIFY target_changed)
    Q_PROPERTY(bool mouse_hover READ mouse_hover NOTIFY mouse_hover_changed)

  public:
    explicit HoverBehavior(QObject* parent = nullptr);

    QQuickItem* target() const { return target_; }
    void set_target(QQuickItem* target);
    bool mouse_hover() const { return mouse_hover_; }
    // What a pointer move at scene_pos does (the window's moves come here).
    void pointer_moved(QPointF scene_pos);

  signals:
    void target_changed();
    void mouse_hover_changed();
    // A press anywhere in the window outside the target.
    void pressed_outside();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watch_window();
    void set_mouse_hover(bool hovered);

    QPointer<QQuickItem> target_;
    QPointer<QObject> window_;
    bool mouse_hover_ = false;
};

}  // namespace veltmark
