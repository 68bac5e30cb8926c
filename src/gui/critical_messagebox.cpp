/*
 * Shows a critical message through a fallback chain. Every call first prints the escaped title and
 * text to stdout and logs them at critical level. It then tries the platform's native box, then a
 * QML window, and returns nothing when neither can be shown. The QML path reuses a running Qt
 * application or builds a QGuiApplication that lives only for the call, then waits in a local
 * event loop until the box hides. display_available decides whether a Qt window is worth trying.
 */
#include "gui/critical_messagebox.h"

#include <spdlog/spdlog.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "gui/qt_start_guard.h"
#include "gui/quit_on_signals.h"
#include "platform/message_box.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

// An empty name, and the offscreen and minimal platforms, show nothing on screen. startsWith also
// matches such a name followed by options.
bool is_headless_platform(const QString& name) {
    return name.isEmpty() || name.startsWith("offscreen") || name.startsWith("minimal");
}

// An unset variable reads as empty, so callers treat unset and empty alike.
std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The box as a Qt Quick window, waited for in a loop of its own.
std::optional<int> show_quick_box(const std::string& message, const std::string& title) {
    QQmlApplicationEngine engine;
    engine.addImportPath("qrc:/");
    engine.setInitialProperties(
        {{"title", QString::fromStdString(title)}, {"text", QString::fromStdString(message)}});
    engine.load(QUrl("qrc:/Launcher/qml/CriticalBox.qml"));
    // A missing root, or one that is not a window, means the layout did not load. The caller then
    // gets nullopt, as if no box could be shown.
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return std::nullopt;
    QEventLoop loop;
    // Hiding the window ends the local loop. The loop is entered only while the window is visible,
    // otherwise nothing would ever quit it.
    QObject::connect(window, &QWindow::visibleChanged, &loop, [&loop](bool visible) {
        if (!visible) loop.quit();
    });
    if (window->isVisible()) loop.exec();
    // Returns 1 whatever closed the window.
    return 1;  // the OK button's code
}

}  // namespace

bool display_available() {
    // With an application running, only a QGuiApplication on a non-headless platform counts; a
    // bare QCoreApplication cannot show windows.
    if (QCoreApplication::instance())
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
               !is_headless_platform(QGuiApplication::platformName());
    const std::string platform = environment_value("QT_QPA_PLATFORM");
    if (!platform.empty() && is_headless_platform(QString::fromStdString(platform))) return false;
    // Without an application, an explicitly headless QT_QPA_PLATFORM wins. Otherwise a display is
    // assumed only when DISPLAY or WAYLAND_DISPLAY is non-empty.
    return !environment_value("DISPLAY").empty() || !environment_value("WAYLAND_DISPLAY").empty();
}

std::optional<int> MessageBox(const std::string& message, const std::string& title,
                              unsigned flags) {
    std::fprintf(stdout, "%s\n%s\n", quote_escaped(title).c_str(), quote_escaped(message).c_str());
    std::fflush(stdout);
    spdlog::critical("MessageBox: {}\n{}", title, message);
    // A native box answers first. The Qt window is tried only when the native box gives no answer.
    if (auto pressed = platform::show_message_box(message, title, flags)) return pressed;
    if (!display_available()) return std::nullopt;
    if (QCoreApplication::instance()) return show_quick_box(message, title);
    // Before the window's application exists, or after it has gone.
    static int argc = 1;
    static char name[] = "VeltmarkLauncher";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
    {
        QtStartGuard guard;
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    quit_on_signals_if_taken(*app);
    // The application made here is destroyed when the function returns.
    return show_quick_box(message, title);
}

std::optional<int> show_error_box(const MessageBoxError& error) {
    return MessageBox(error.text(), error.title());
}

}  // namespace veltmark
