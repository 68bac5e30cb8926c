#pragma once
// The libraries the program cannot start without, checked before anything else.
#include <string>

namespace veltmark {

inline constexpr const char* REQUIRED_LIBTORRENT = "1.0.9";
inline constexpr const char* REQUIRED_QT = "6.4.0";

// Compares dotted versions component by component, numbers as numbers:
// negative, zero or positive like strcmp. "1.1.5.0" > "1.0.9".
int compare_versions(const std::string& a, const std::string& b);

// Ends the process with exit code 1 after the critical box when libtorrent is too old.
void check_libtorrent_requirements();
// The same for the GUI toolkit; run after the child check.
void check_gui_toolkit_requirements();

}  // namespace veltmark
