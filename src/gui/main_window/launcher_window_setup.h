#pragma once
// What the launcher window needs before its layout loads: the theme, the UI
// services, the error popups and the main widget's controller.
class QQmlApplicationEngine;

namespace veltmark {

class BaseApp;
class MainWidgetController;

// Objects made here are children of app. Returns the main widget's controller.
MainWidgetController* setup_launcher_window(QQmlApplicationEngine& engine, BaseApp& app);

}  // namespace veltmark
