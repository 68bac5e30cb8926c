/*
 * Maps state names to a text and an optional action. set_button_state picks the current state and
 * shows its text. release() runs that state's action and then emits triggered with its name. Hover
 * and sound behaviour come from HoverButtonController.
 */
#include "gui/widgets/dynamic_button_controller.h"

#include <spdlog/spdlog.h>

#include <QMetaMethod>

namespace veltmark {

DynamicButtonController::DynamicButtonController(QObject* parent) : HoverButtonController(parent) {}

void DynamicButtonController::bind_state(const QString& name, const QString& text, Action action) {
    // Rebinding the current name replaces its text and action, but the shown text stays the same
    // until set_button_state is called again.
    states_[name] = State{text, std::move(action)};
}

void DynamicButtonController::bind_state(const QString& name, const QString& text) {
    bind_state(name, text, Action());
}

void DynamicButtonController::set_button_state(const QString& name) {
    auto it = states_.find(name);
    // An unknown name puts the button in the null state showing NO_TEXT; state_changed fires in
    // both cases.
    if (it == states_.end()) {
        spdlog::error("DynamicButton: Trying to set state {} but such state does not exist!",
                      name.toStdString());
        current_.reset();
        set_text(NO_TEXT);
    } else {
        current_ = name;
        set_text(it->second.text);
    }
    emit state_changed();
}

QVariant DynamicButtonController::get_button_state() const {
    // The null state reads as a null QVariant in QML.
    return current_ ? QVariant(*current_) : QVariant::fromValue(nullptr);
}

void DynamicButtonController::release() {
    const State* state = nullptr;
    if (current_) {
        if (auto it = states_.find(*current_); it != states_.end()) state = &it->second;
    }
    // The missing-callback line is logged only when the state has no action and nothing listens to
    // triggered.
    const bool heard =
        isSignalConnected(QMetaMethod::fromSignal(&DynamicButtonController::triggered));
    if (!state || (!state->action && !heard))
        spdlog::info("DynamicButton: Button clicked but no callback was set for state {}",
                     current_ ? current_->toStdString() : std::string("null"));
    // In the null state nothing runs and triggered is not emitted.
    if (!state) return;
    // The action may rebind this state: call a copy.
    const QString name = *current_;
    if (Action action = state->action) action();
    emit triggered(name);
}

void DynamicButtonController::set_text(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    emit text_changed();
}

}  // namespace veltmark
