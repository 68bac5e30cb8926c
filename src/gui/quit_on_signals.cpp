/*
 * Bridges the platform's quit-signal descriptor into Qt: a socket notifier owned by the
 * application watches it, and on each wakeup the pending signals are drained before the modal
 * window is closed and the loop quits.
 */
#include "gui/quit_on_signals.h"

#include <spdlog/spdlog.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include "platform/quit_signals.h"

namespace veltmark {

namespace {

void watch(QCoreApplication& app, std::intptr_t fd) {
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        // A wakeup that drains no quit signal is ignored, and the application keeps running.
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
    if (const auto fd = platform::quit_signal_fd(); fd != -1) watch(app, fd);
}

}  // namespace veltmark
