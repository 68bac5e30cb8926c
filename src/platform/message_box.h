#pragma once
// The operating system's own message box. Where none exists it shows nothing.
#include <optional>
#include <string>

namespace veltmark::platform {

// Shows a modal box with no owner window and returns the pressed button's code,
// or nothing where the system has no native box.
std::optional<int> show_message_box(const std::string& text, const std::string& title,
                                    unsigned flags);

// Asks a yes/no question; false where no native box exists (so nothing is deleted).
bool ask_yes_no(const std::string& text, const std::string& title);

}  // namespace veltmark::platform
