#pragma once
// An error that escapes a UI callback is shown in an error popup, with the
// build and its stack trace as details, and the GUI loop goes on.
#include <QString>
#include <exception>

#include "utils/stack_trace.h"

namespace veltmark {

class GuiApplication;
class UiServices;

// "Build: <build>" and a line end, then the error and its trace.
QString error_details(const std::exception_ptr& error, const StackFrames& frames);

// Makes services show every error of a UI callback of app from now on.
void install_popup_handler(GuiApplication& app, UiServices& services);

}  // namespace veltmark
