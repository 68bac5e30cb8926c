#include "gui/quit_on_signals.h"

#include <spdlog/spdlog.h>

#include <QSocketNotifier>

#include "platform/quit_signals.h"

namespace veltmark {

void quit_on_signals(QCoreApplication& app) {
    auto* notifier =
        new QSocketNotifier(platform::install_quit_signal_pipe(), QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        if (!platform::drain_quit_signals()) return;
        spdlog::info("GuiApplication: Asked by a signal to quit");
        QCoreApplication::quit();
    });
}

}  // namespace veltmark
