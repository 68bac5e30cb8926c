#pragma once
// What the launcher window needs before its layout loads: the theme, the UI
// services, the error popups and the main widget's controller.
#include <QVariantMap>

class QQmlApplicationEngine;

namespace veltmark {

class BaseApp;
class MainWidgetController;
class WindowGameUi;
class InstallScreenController;
class PrefScreenController;

// The controllers the window's layout takes as its required properties.
struct LauncherWindowParts {
    BaseApp* app = nullptr;
    MainWidgetController* main_widget = nullptr;
    WindowGameUi* game_ui = nullptr;
    InstallScreenController* install_screen = nullptr;
    PrefScreenController* pref_screen = nullptr;
};

// The parts under the names the layout's root declares.
QVariantMap launcher_window_properties(const LauncherWindowParts& parts);

// Objects made here are children of app; the engine hands them to the layout
// it loads next. Returns the main widget's controller.
MainWidgetController* setup_launcher_window(QQmlApplicationEngine& engine, BaseApp& app);

}  // namespace veltmark
