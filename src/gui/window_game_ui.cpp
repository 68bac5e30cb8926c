/*
 * Carries the game side's GameUi calls into the window. Each message or box is logged and emitted
 * as a signal with its texts turned into QString, except the critical box, which goes straight to
 * MessageBox. Popups get rising ids from next_popup_, starting at 1, so a later close_popup can
 * name them. The scheduling calls run on this object's Qt event loop.
 */
#include "gui/window_game_ui.h"

#include <spdlog/spdlog.h>

#include <QTimer>

#include "gui/critical_messagebox.h"
#include "gui/qt_text.h"

namespace veltmark {

void WindowGameUi::queue_message(const std::string& text, const std::string& title) {
    spdlog::info("GameUi: message \"{}\": {}", title, text);
    emit message_queued(qs(text), qs(title));
}

void WindowGameUi::show_critical_box(const std::string& text, const std::string& title) {
    MessageBox(text, title);
}

void WindowGameUi::show_lasting_box(const std::string& text, const std::string& title) {
    spdlog::info("GameUi: lasting box \"{}\": {}", title, text);
    emit lasting_box_shown(qs(text), qs(title));
}

void WindowGameUi::show_box(const std::string& text, const std::string& title) {
    spdlog::info("GameUi: box \"{}\": {}", title, text);
    emit box_shown(qs(text), qs(title));
}

int WindowGameUi::open_popup(const std::string& title, const std::string& text, int width,
                             int height) {
    const int id = next_popup_++;
    emit popup_opened(id, qs(title), qs(text), width, height);
    return id;
}

void WindowGameUi::close_popup(int popup) {
    emit popup_closed(popup);
}

void WindowGameUi::call_soon(std::function<void()> function) {
    // A zero-delay single shot runs the function once the event loop is next reached, with this
    // object as context, so it never runs if this object is destroyed first.
    QTimer::singleShot(0, this, std::move(function));
}

void WindowGameUi::call_every(std::chrono::milliseconds interval, std::function<bool()> function) {
    auto* timer = new QTimer(this);
    timer->setInterval(interval);
    // The timer is also the connection's context, so the lambda runs on its thread. Returning
    // false stops the timer and deletes it later, ending the repeats, and as a child of this
    // object it dies with it too.
    connect(timer, &QTimer::timeout, timer, [timer, function = std::move(function)] {
        if (function()) return;
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

}  // namespace veltmark
