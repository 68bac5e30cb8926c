#pragma once
// The critical message box: the one report that works before the window
// exists and after it has failed. Prints the quoted title and text on standard
// output, writes them to the log (launcher.log once it is open), then shows
// the system's own box where there is one, else a Qt window when a display
// exists. Only main and the window side show it; the core throws
// MessageBoxError instead.
#include <optional>
#include <string>

#include "utils/message_box_error.h"

namespace veltmark {

inline constexpr unsigned MB_OK = 0x00000000;
inline constexpr unsigned MB_OKCANCEL = 0x00000001;
inline constexpr unsigned MB_YESNO = 0x00000004;
inline constexpr unsigned MB_ICONHAND = 0x00000010;
inline constexpr unsigned MB_ICONQUESTION = 0x00000020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x00000030;
inline constexpr unsigned MB_ICONASTERISK = 0x00000040;
inline constexpr unsigned MB_TOPMOST = 0x00040000;

// The pressed button's code, or nothing when no box could be shown.
std::optional<int> MessageBox(const std::string& message, const std::string& title,
                              unsigned flags = MB_ICONEXCLAMATION);

// The box of a failure that carries its own title and text.
std::optional<int> show_error_box(const MessageBoxError& error);

// Whether a Qt window can be shown: the running application's platform, or
// before there is one the environment, names a display.
bool display_available();

}  // namespace veltmark
