/*
 * Keeps a drop-down's chosen text in step with its values and default: a non-empty default wins
 * over the first value, and select() sets the text directly. The square's colour follows hover,
 * disabled and the selection colour.
 */
#include "gui/widgets/dropdown_controller.h"

namespace veltmark {

namespace {
const QColor SQUARE{0, 0, 0, 204};
}

DropdownController::DropdownController(QObject* parent) : QObject(parent) {}

void DropdownController::set_values(const QStringList& values) {
    values_ = values;
    emit values_changed();
    // Without a default the first value is taken, or an empty text for an empty list; e.g. values
    // {"A","B"} with no default give "A".
    if (default_.isEmpty()) {
        set_text(values_.isEmpty() ? QString() : values_.first());
    } else {
        set_text(default_);
    }
}

void DropdownController::set_default_value(const QString& value) {
    if (default_ == value) return;
    default_ = value;
    emit default_value_changed();
    // Clearing the default to empty keeps the current text.
    if (!default_.isEmpty()) set_text(default_);
}

QColor DropdownController::square_color() const {
    return entry_color(hovered_);
}

QColor DropdownController::entry_color(bool hovered) const {
    // A disabled selector or an invalid selection colour keeps the fixed dark square colour, even
    // when hovered.
    return hovered && !disabled_ && selection_color_.isValid() ? selection_color_ : SQUARE;
}

void DropdownController::select(const QString& value) {
    set_text(value);
}

void DropdownController::set_text(const QString& text) {
    // text_changed fires only on a real change.
    if (text_ == text) return;
    text_ = text;
    emit text_changed();
}

}  // namespace veltmark
