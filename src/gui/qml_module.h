#pragma once
// The launcher's QML module lives in a static library: whoever loads its
// types calls this, so that the linker keeps the module's registration.
namespace veltmark {

void link_launcher_qml_module();

}  // namespace veltmark
