#pragma once
// The libraries the program cannot start without, checked before anything else.
#include <string>

namespace veltmark {

inline constexpr const char* REQUIRED_LIBTORRENT = "1.0.9";
inline constexpr const char* REQUIRED_QT = "6.4.0";

// Ends the process with exit code 1 after the critical box when libtorrent is too old.
void check_libtorrent_requirements();
// The same for the GUI toolkit; run after the child check.
void check_gui_toolkit_requirements();

}  // namespace veltmark
