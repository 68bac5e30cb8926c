#pragma once
// SIGTERM and SIGINT end the GUI loop the way closing the window does.
#include <QCoreApplication>

namespace veltmark {

// Takes over the two signals (platform/quit_signals.h) and, on each, quits the
// application's loop.
void quit_on_signals(QCoreApplication& app);

}  // namespace veltmark
