#pragma once
// Opening links and local paths with the system's default handler.
#include <string>

namespace veltmark {

// The program that opens links here; found on PATH.
inline constexpr const char* HYPERLINK_OPENER = "xdg-open";

// Hands a web address, a "steam://" link or a folder to the default handler
// and returns without waiting for it. A drive path ("C:\...") that does not
// exist is reported in the critical message box instead.
void open_hyperlink(const std::string& text);

}  // namespace veltmark
