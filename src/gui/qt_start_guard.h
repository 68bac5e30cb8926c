#pragma once
// Qt ends the process with abort() when it cannot start (no display, a
// broken platform plug-in). While a guard lives, such a failure is printed
// and logged with its cause instead, and the process ends with exit code 1.
#include <QtGlobal>
#include <string>

namespace veltmark {

// The log line's beginning; the cause follows.
inline constexpr const char* QT_CANNOT_START_TEXT = "Qt cannot start, so no window can open: ";

class QtStartGuard {
  public:
    QtStartGuard();
    ~QtStartGuard();
    QtStartGuard(const QtStartGuard&) = delete;
    QtStartGuard& operator=(const QtStartGuard&) = delete;

  private:
    QtMessageHandler previous_;
};

}  // namespace veltmark
