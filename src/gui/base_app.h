#pragma once
// The application object shared by the launcher and the self-updater windows:
// the QML engine, the UI sounds and the services the layouts call.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QQmlApplicationEngine>
#include <QString>
#include <QUrl>
#include <memory>

#include "gui/sounds.h"
#include "gui/task_child.h"
#include "utils/settings.h"

namespace veltmark {

class Arma;
class ArmaTracker;

class BaseApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program makes its application object")
    Q_PROPERTY(QString title READ title CONSTANT)

  public:
    BaseApp(Settings& settings, TaskContext tasks, QString title, QUrl root_layout);
    ~BaseApp() override;

    QString title() const { return title_; }
    Q_INVOKABLE QString resource_path(const QString& relative) const;
    Q_INVOKABLE void play_sound(const QString& name);
    Q_INVOKABLE void open_hyperlink(const QString& path);
    // Opened on first use, or once the window's first frame is up.
    Sounds& sounds();
    Settings& settings() { return settings_; }
    // How this application starts its background tasks.
    const TaskContext& tasks() const { return tasks_; }
    // What the process found at start (the tasks' context). Throws
    // std::logic_error when the application was made without one.
    const CoreContext& core() const;
    // The game the launcher's window works with, owned by main. Throw
    // std::logic_error in an application that has none (the self-updater).
    Arma& game() const;
    ArmaTracker& game_tracker() const;

    // Loads the root layout and runs the GUI loop; returns its exit code.
    int run();
    // Shows the window above the others (a second start asked for it).
    void bring_to_front();

  protected:
    // Runs once the engine exists, before the root layout loads.
    virtual void prepare_engine(QQmlApplicationEngine&) {}
    void use_game(Arma& game, ArmaTracker& tracker);

  private:
    Settings& settings_;
    TaskContext tasks_;
    QString title_;
    QUrl root_layout_;
    std::unique_ptr<Sounds> sounds_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    Arma* game_ = nullptr;
    ArmaTracker* game_tracker_ = nullptr;
};

class MainWidgetController;

class LauncherApp : public BaseApp {
    Q_OBJECT
  public:
    // The game and its tracker outlive the application.
    LauncherApp(Settings& settings, const TaskContext& tasks, Arma& game, ArmaTracker& tracker);
    // The window's root controller, once the layout is being loaded.
    MainWidgetController* main_widget() const { return main_widget_; }

  protected:
    void prepare_engine(QQmlApplicationEngine& engine) override;

  private:
    MainWidgetController* main_widget_ = nullptr;
};

class SelfUpdaterApp : public BaseApp {
    Q_OBJECT
  public:
    SelfUpdaterApp(Settings& settings, const TaskContext& tasks);

  protected:
    void prepare_engine(QQmlApplicationEngine& engine) override;
};

}  // namespace veltmark
