#pragma once
// The one application object of the GUI test process, made on first use.
#include "gui/gui_application.h"

namespace veltmark::test {

inline GuiApplication& qt_app() {
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    static GuiApplication* app = new GuiApplication(argc, argv);
    return *app;
}

}  // namespace veltmark::test
