#include "gui/qml_module.h"

// Generated with the module; it registers the types of "Launcher".
void qml_register_types_Launcher();

namespace veltmark {

void link_launcher_qml_module() {
    // Taking the address is enough to pull the registration in.
    static void (*volatile keep)() = &qml_register_types_Launcher;
    (void)keep;
}

}  // namespace veltmark
