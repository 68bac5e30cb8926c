#pragma once
// The install screen's controller as the launcher runs it: the game, the
// registry workaround and the requirements check of this system, the boxes in
// the window, and the main widget's background.
#include "gui/install_screen/install_screen_controller.h"

namespace veltmark {

class BaseApp;
class MainWidgetController;
class WindowGameUi;

// A child of app; ui and main_widget outlive it.
InstallScreenController* make_install_screen(BaseApp& app, WindowGameUi& ui,
                                             MainWidgetController& main_widget);

}  // namespace veltmark
