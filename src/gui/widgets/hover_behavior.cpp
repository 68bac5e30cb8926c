/*
 * Tracks whether the pointer is over a target item by filtering events on the target's window
 * rather than the item itself. set_target hooks windowChanged, and watch_window moves the event
 * filter to the current window. Each pointer event's scene position is then tested with
 * pointer_hovers. A press outside the target also emits pressed_outside.
 */
#include "gui/widgets/hover_behavior.h"

#include <QEnterEvent>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QQuickWindow>

namespace veltmark {

namespace {

// Only an axis whose content is larger than the flickable is clipped; e.g. a view 200 high with
// content 500 high rejects local y 250, while content 150 high accepts it.
bool inside_view(const QQuickItem* view, QPointF scene_pos) {
    const QPointF p = view->mapFromScene(scene_pos);
    const qreal content_width = view->property("contentWidth").toReal();
    const qreal content_height = view->property("contentHeight").toReal();
    // Bounds are inclusive: x equal to the width still counts as inside.
    if (content_width > view->width() && (p.x() < 0 || p.x() > view->width())) return false;
    if (content_height > view->height() && (p.y() < 0 || p.y() > view->height())) return false;
    return true;
}

}  // namespace

bool pointer_hovers(const QQuickItem* item, QPointF scene_pos) {
    // An item that is hidden or has no window never hovers.
    if (!item || !item->window() || !item->isVisible()) return false;
    const QPointF local = item->mapFromScene(scene_pos);
    if (local.x() < 0 || local.y() < 0 || local.x() > item->width() || local.y() > item->height())
        return false;
    // Every enclosing QQuickFlickable is checked, so an item scrolled out of sight in any nested
    // view is not hovered.
    for (const QQuickItem* a = item->parentItem(); a; a = a->parentItem()) {
        if (a->inherits("QQuickFlickable") && !inside_view(a, scene_pos)) return false;
    }
    return true;
}

HoverBehavior::HoverBehavior(QObject* parent) : QObject(parent) {}

void HoverBehavior::set_target(QQuickItem* target) {
    if (target_ == target) return;
    // All connections from the old target to this object are dropped, so its windowChanged no
    // longer reaches watch_window.
    if (target_) disconnect(target_, nullptr, this, nullptr);
    target_ = target;
    if (target_) connect(target_, &QQuickItem::windowChanged, this, &HoverBehavior::watch_window);
    // Called even without a window change, so the filter moves to the new target's window at once.
    watch_window();
    emit target_changed();
}

void HoverBehavior::watch_window() {
    QObject* window = target_ ? target_->window() : nullptr;
    if (window_ == window) return;
    // The filter sits on one window at a time; QPointer makes a destroyed window read as null
    // here.
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

bool HoverBehavior::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                // The hover is updated before the outside test, so a press also refreshes
                // mouse_hover.
                const QPointF pos = static_cast<QMouseEvent*>(event)->scenePosition();
                pointer_moved(pos);
                if (target_ && !pointer_hovers(target_, pos)) emit pressed_outside();
                break;
            }
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
                pointer_moved(static_cast<QMouseEvent*>(event)->scenePosition());
                break;
            case QEvent::HoverMove:
            case QEvent::HoverEnter:
                pointer_moved(static_cast<QHoverEvent*>(event)->scenePosition());
                break;
            case QEvent::Enter:
                pointer_moved(static_cast<QEnterEvent*>(event)->scenePosition());
                break;
            // Leaving the window clears the hover, since the event carries no position to test.
            case QEvent::Leave:
                set_mouse_hover(false);
                break;
            default:
                break;
        }
    }
    // Events are never consumed: the base filter returns false and the window handles them as
    // usual.
    return QObject::eventFilter(watched, event);
}

void HoverBehavior::pointer_moved(QPointF scene_pos) {
    // Without a target or window, the hover state is left as it is.
    if (!target_ || !target_->window()) return;
    set_mouse_hover(pointer_hovers(target_, scene_pos));
}

void HoverBehavior::set_mouse_hover(bool hovered) {
    if (mouse_hover_ == hovered) return;
    mouse_hover_ = hovered;
    emit mouse_hover_changed();
}

}  // namespace veltmark
