#pragma once
// SIGTERM and SIGINT end the GUI loop the way closing the window does.
#include <QCoreApplication>

namespace veltmark {

// Takes over the two signals (platform/quit_signals.h) and, on each, closes
// the modal box shown at that moment and quits the application's loop.
void quit_on_signals(QCoreApplication& app);

// Only when the process took the signals over already (a box's own loop).
void quit_on_signals_if_taken(QCoreApplication& app);

}  // namespace veltmark
