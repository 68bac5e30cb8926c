#include "gui/quit_on_signals.h"

#include <spdlog/spdlog.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include "platform/quit_signals.h"

namespace veltmark {

namespace {

void watch(QCoreApplication& app, int fd) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        if (!platform::drain_quit_signals()) return;
        spdlog::info("GuiApplication: Asked by a signal to quit");
        // A box runs its own loop; it ends first.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            if (QWindow* modal = QGuiApplication::modalWindow()) modal->close();
        QCoreApplication::quit();
    });
}

}  // namespace

void quit_on_signals(QCoreApplication& app) {
    watch(app, platform::install_quit_signal_pipe());
}

void quit_on_signals_if_taken(QCoreApplication& app) {
    if (int fd = platform::quit_signal_fd(); fd >= 0) watch(app, fd);
}

}  // namespace veltmark
