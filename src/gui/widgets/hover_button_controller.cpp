/*
 * Computes a button's shown colours from the pointer, forced hover and disabled state. on_hover is
 * the one path that picks the hover or normal look and the hover sound. set_look emits
 * look_changed only on a real change.
 */
#include "gui/widgets/hover_button_controller.h"

namespace veltmark {

HoverButtonController::HoverButtonController(QObject* parent) : QObject(parent) {
    // Colours given after construction show at once while not hovered.
    connect(this, &HoverButtonController::colors_changed, this, [this] {
        // New colours are applied only in the plain normal look, so they do not override a hover
        // or disabled look until the next hover change.
        if (!hover_look_ && !disabled_) set_look(color_normal_, bgcolor_normal_, false);
    });
}

void HoverButtonController::set_mouse_hover(bool hovered) {
    // on_hover stores the new value, so the comparison must happen before the call.
    if (mouse_hover_ == hovered) return;
    on_hover(hovered);
    emit mouse_hover_changed();
}

void HoverButtonController::set_force_hover(bool force) {
    if (force_hover_ == force) return;
    force_hover_ = force;
    emit force_hover_changed();
    // The look is refreshed from the remembered pointer state, without the hover sound.
    on_hover(mouse_hover_, false);
}

void HoverButtonController::on_hover(bool hovered, bool sound) {
    mouse_hover_ = hovered;
    // While disabled, only the pointer state is remembered; enable() applies it later.
    if (disabled_) return;
    // Forced hover shows the hover look whatever the pointer does.
    if (force_hover_) hovered = true;
    if (hovered) {
        if (sound) emit play_sound(QStringLiteral("hover"));
        // An invalid hover colour keeps the colour currently shown; e.g. with no color_hover the
        // text colour stays as it is.
        set_look(color_hover_.isValid() ? color_hover_ : text_color_,
                 bgcolor_hover_.isValid() ? bgcolor_hover_ : background_color_, true);
    } else {
        set_look(color_normal_, bgcolor_normal_, false);
    }
}

void HoverButtonController::on_press() {
    if (!disabled_) emit play_sound(QStringLiteral("click"));
}

void HoverButtonController::disable() {
    if (disabled_) return;
    disabled_ = true;
    emit disabled_changed();
    // Disabling keeps the current text colour, with the normal background and no hover look.
    set_look(text_color_, bgcolor_normal_, false);
}

void HoverButtonController::enable() {
    if (!disabled_) return;
    disabled_ = false;
    emit disabled_changed();
    // Re-enabling reapplies the remembered hover, with its sound when the pointer is over the
    // button.
    on_hover(mouse_hover_, true);
}

QString HoverButtonController::prefixed(const QString& text) const {
    // e.g. prefix "> " turns "Play" into "> Play" and leaves "> Play" unchanged.
    if (text_prefix_.isEmpty() || text.startsWith(text_prefix_)) return text;
    return text_prefix_ + text;
}

void HoverButtonController::set_look(const QColor& text, const QColor& background, bool hover) {
    if (text == text_color_ && background == background_color_ && hover == hover_look_) return;
    text_color_ = text;
    background_color_ = background;
    hover_look_ = hover;
    emit look_changed();
}

}  // namespace veltmark
