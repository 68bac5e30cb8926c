/*
 * Holds the QML engine, the UI sounds and the services the layouts call, and run() drives
 * start-up. It builds the engine, lets the subclass's prepare_engine hook fill it, loads the root
 * layout and enters the GUI loop. LauncherApp and SelfUpdaterApp differ in the root layout, the
 * title and what prepare_engine sets up, and the launcher also attaches the game and its tracker
 * through use_game. The window icon and the sound device wait until the first frame is swapped.
 * Environment variables can make that first frame print a report line and, optionally, end the
 * process.
 */
#include "gui/base_app.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "config/program_folders.h"
#include "gui/critical_messagebox.h"
#include "gui/gui_application.h"
#include "gui/main_window/launcher_window_setup.h"
#include "gui/qml_module.h"
#include "gui/updater/updater_controller.h"
#include "utils/browser.h"
#include "utils/settings.h"

namespace veltmark {

namespace {

// Tests and the start-up benchmark: report the window when its first frame is
// on screen, then quit; or only report it.
constexpr const char* QUIT_AFTER_FIRST_FRAME_ENV = "VELTMARK_QUIT_AFTER_FIRST_FRAME";
constexpr const char* REPORT_FIRST_FRAME_ENV = "VELTMARK_REPORT_FIRST_FRAME";

// Fires on the first swapped frame only, because the single-shot connection drops itself after it
// runs. 'border' is the inverse of the frameless flag, and 'resizable' means the minimum and
// maximum sizes differ: a minimum and maximum of 800x600 prints resizable=no.
void report_first_frame(QQuickWindow* window, bool quit) {
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, quit] {
            const bool frameless = window->flags().testFlag(Qt::FramelessWindowHint);
            const bool resizable = window->minimumSize() != window->maximumSize();
            std::printf("Window: first frame: title=\"%s\" size=%dx%d resizable=%s border=%s\n",
                        window->title().toUtf8().constData(), window->width(), window->height(),
                        resizable ? "yes" : "no", frameless ? "no" : "yes");
            // Flushed at once so the line reaches a reader of redirected stdout before the quit
            // below ends the process.
            std::fflush(stdout);
            // Queued, so the quit runs after the frame-swap signal has returned rather than inside
            // it.
            if (quit)
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        },
        Qt::SingleShotConnection);
}

// The window's title names the community's launcher.
std::string launcher_name(const TaskContext& tasks) {
    // Called from the subclass constructors' initializer lists, before BaseApp exists, so it
    // cannot use core() and has to repeat the same check.
    if (!tasks.core) throw std::logic_error("The application was made without the core's context");
    return tasks.core->config.launcher_name;
}

}  // namespace

// Settings is kept by reference, so it must outlive the application. Nothing is loaded here; the
// engine is only made in run().
BaseApp::BaseApp(Settings& settings, TaskContext tasks, QString title, QUrl root_layout)
    : settings_(settings),
      tasks_(std::move(tasks)),
      title_(std::move(title)),
      root_layout_(std::move(root_layout)) {}

BaseApp::~BaseApp() = default;

const CoreContext& BaseApp::core() const {
    if (!tasks_.core) throw std::logic_error("The application was made without the core's context");
    return *tasks_.core;
}

Arma& BaseApp::game() const {
    if (!game_) throw std::logic_error("This application has no game");
    return *game_;
}

ArmaTracker& BaseApp::game_tracker() const {
    if (!game_tracker_) throw std::logic_error("This application has no game");
    return *game_tracker_;
}

// Keeps plain pointers without taking ownership. Until this is called, game() and game_tracker()
// throw.
void BaseApp::use_game(Arma& game, ArmaTracker& tracker) {
    game_ = &game;
    game_tracker_ = &tracker;
}

// Wraps the relative path, such as "sounds/click.wav", in a one-element list for
// get_resources_path and converts the result back to a QString.
QString BaseApp::resource_path(const QString& relative) const {
    return QString::fromStdString(get_resources_path({relative.toStdString()}));
}

// Created on the first call, which comes either from a QML sound request or from the deferred
// first-frame work, whichever happens first. Hover gets 0.5 as its third argument; click keeps the
// default.
Sounds& BaseApp::sounds() {
    if (!sounds_) {
        sounds_ = std::make_unique<Sounds>();
        sounds_->load_sound("hover", resource_path("sounds/hover.wav").toStdString(), 0.5);
        sounds_->load_sound("click", resource_path("sounds/click.wav").toStdString());
    }
    return *sounds_;
}

void BaseApp::play_sound(const QString& name) {
    sounds().play_sound(name.toStdString());
}

// An empty path is ignored. A MessageBoxError from the opener is shown as a box instead of going
// back to the QML caller; other exception types are not caught here.
void BaseApp::open_hyperlink(const QString& path) {
    if (path.isEmpty()) return;
    try {
        veltmark::open_hyperlink(path.toStdString());
    } catch (const MessageBoxError& e) {
        show_error_box(e);
    }
}

int BaseApp::run() {
    // The engine is made here rather than in the constructor, so the virtual prepare_engine
    // dispatches to the fully built subclass.
    engine_ = std::make_unique<QQmlApplicationEngine>();
    // Lets QML imports resolve against modules compiled into the resources.
    engine_->addImportPath("qrc:/");
    prepare_engine(*engine_);
    engine_->load(root_layout_);
    // No root objects means the layout failed to load. Throwing here stops start-up before the
    // loop runs.
    if (engine_->rootObjects().isEmpty())
        throw std::runtime_error("The window layout could not be loaded");
    // The sound device opens and the icon (with the image plug-ins it needs)
    // loads once the window shows, not before.
    if (auto* window = qobject_cast<QQuickWindow*>(engine_->rootObjects().first())) {
        // The outer single-shot slot runs on the first swapped frame. The queued inner call moves
        // the icon and sound loading until after that signal has returned.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        QGuiApplication::setWindowIcon(
                            QIcon(resource_path(QString::fromStdString(core().config.icon))));
                        sounds();
                    },
                    Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
    }
    // Setting the quit variable also turns the report on. Either variable counts when it is
    // present, whatever its value.
    const bool quit = std::getenv(QUIT_AFTER_FIRST_FRAME_ENV) != nullptr;
    if (quit || std::getenv(REPORT_FIRST_FRAME_ENV)) {
        if (auto* window = qobject_cast<QQuickWindow*>(engine_->rootObjects().first()))
            report_first_frame(window, quit);
    }
    // With a GuiApplication, run_loop rethrows an error that ended the loop. A plain
    // QGuiApplication only returns the loop's exit code.
    auto* gui = qobject_cast<GuiApplication*>(QCoreApplication::instance());
    return gui ? gui->run_loop() : QGuiApplication::exec();
}

void BaseApp::bring_to_front() {
    if (!engine_ || engine_->rootObjects().isEmpty()) return;
    auto* window = qobject_cast<QQuickWindow*>(engine_->rootObjects().first());
    if (!window) return;
    // A minimized window is first restored to its normal state; it is then shown, raised and asked
    // for focus.
    if (window->visibility() == QWindow::Minimized) window->showNormal();
    window->show();
    window->raise();
    window->requestActivate();
}

// The title is the launcher name from the core's config. launcher_name throws before BaseApp is
// built if tasks carry no core.
LauncherApp::LauncherApp(Settings& settings, const TaskContext& tasks, Arma& game,
                         ArmaTracker& tracker)
    : BaseApp(settings, tasks, QString::fromStdString(launcher_name(tasks)),
              QUrl("qrc:/Launcher/qml/LauncherWindow.qml")) {
    use_game(game, tracker);
}

void LauncherApp::prepare_engine(QQmlApplicationEngine& engine) {
    // The controller is kept so main_widget() can return it. It is set before the layout loads,
    // because run() calls this hook before load.
    main_widget_ = setup_launcher_window(engine, *this);
}

// With a launcher name of "Foo", the title reads "Foo updater".
SelfUpdaterApp::SelfUpdaterApp(Settings& settings, const TaskContext& tasks)
    : BaseApp(settings, tasks, QString::fromStdString(launcher_name(tasks) + " updater"),
              QUrl("qrc:/Launcher/qml/UpdaterWindow.qml")) {}

void SelfUpdaterApp::prepare_engine(QQmlApplicationEngine& engine) {
    link_launcher_qml_module();
    // The setting names the program to update only when it is a non-empty string. Any other JSON
    // value leaves program_to_update empty.
    const nlohmann::json target = settings().get(setting::update);
    std::optional<std::string> program_to_update;
    if (target.is_string() && !target.get<std::string>().empty())
        program_to_update = target.get<std::string>();
    std::string running, unavailable;
    // Failing to find the running executable does not stop the window. Its message is kept and
    // handed to the controller as the reason updating is unavailable.
    try {
        running = get_external_executable();
    } catch (const std::exception& e) {
        unavailable = e.what();
    }
    // Parented to this application, so Qt deletes the controller along with it. The callback it is
    // given ends the GUI loop.
    auto* updater = new UpdaterController(
        program_to_update, running, system_update_actions(), [] { QCoreApplication::quit(); },
        this);
    if (!unavailable.empty()) updater->set_unavailable(unavailable);
    // Initial properties must be set before run() loads the root layout, which is why this hook
    // runs first. The layout receives them as its app and updater properties.
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue<BaseApp*>(this)},
                                 {QStringLiteral("updater"), QVariant::fromValue(updater)}});
}

}  // namespace veltmark
