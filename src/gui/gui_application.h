#pragma once
// The GUI toolkit's application object. An error that escapes a UI callback
// goes to the installed handler (the error popup) and the loop carries on;
// without a handler it ends the loop and is raised again after it.
#include <QGuiApplication>
#include <exception>
#include <functional>

#include "utils/stack_trace.h"

namespace veltmark {

class GuiApplication : public QGuiApplication {
    Q_OBJECT
  public:
    using ErrorHandler = std::function<void(std::exception_ptr, const StackFrames&)>;

    GuiApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
    void set_error_handler(ErrorHandler handler) { handler_ = std::move(handler); }

    // Runs the loop; an error that ended it is thrown again here, with its frames kept.
    int run_loop();
    const StackFrames& error_frames() const { return frames_; }

  private:
    ErrorHandler handler_;
    std::exception_ptr error_;
    StackFrames frames_;
};

}  // namespace veltmark
