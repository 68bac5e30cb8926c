/*
 * Catches exceptions thrown during event delivery in notify, so they do not unwind through Qt.
 * Each one goes to the installed handler; without a handler, the first one is stored and the loop
 * quits, and run_loop rethrows it.
 */
#include "gui/gui_application.h"

namespace veltmark {

GuiApplication::GuiApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}

bool GuiApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        auto error = std::current_exception();
        auto frames = last_thrown_stack();
        if (handler_) {
            handler_(error, frames);
        } else if (!error_) {
            error_ = error;
            frames_ = std::move(frames);
            quit();
        }
        return false;
    }
}

int GuiApplication::run_loop() {
    int code = exec();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return code;
}

}  // namespace veltmark
