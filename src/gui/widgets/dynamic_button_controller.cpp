#include "gui/widgets/dynamic_button_controller.h"

#include <spdlog/spdlog.h>

namespace veltmark {

DynamicButtonController::DynamicButtonController(QObject* parent) : HoverButtonController(parent) {}

void DynamicButtonController::bind_state(const QString& name, const QString& text, Action action) {
    states_[name] = State{text, std::move(action)};
}

void DynamicButtonController::bind_state(const QString& name, const QString& text,
                                         const QJSValue& action) {
    Action call;
    if (action.isCallable()) {
        call = [action]() mutable { action.call(); };
    }
    bind_state(name, text, std::move(call));
}

void DynamicButtonController::set_button_state(const QString& name) {
    auto it = states_.find(name);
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
    return current_ ? QVariant(*current_) : QVariant::fromValue(nullptr);
}

void DynamicButtonController::release() {
    const State* state = nullptr;
    if (current_) {
        if (auto it = states_.find(*current_); it != states_.end()) state = &it->second;
    }
    if (!state || !state->action) {
        spdlog::info("DynamicButton: Button clicked but no callback was set for state {}",
                     current_ ? current_->toStdString() : std::string("null"));
        return;
    }
    // The action may rebind this state: call a copy.
    Action action = state->action;
    action();
}

void DynamicButtonController::set_text(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    emit text_changed();
}

}  // namespace veltmark
