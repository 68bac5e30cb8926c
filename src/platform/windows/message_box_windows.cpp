/*
 * Shows modal message boxes with no owner window, converting the UTF-8 text to wide strings first.
 */
#include "platform/message_box.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

std::optional<int> show_message_box(const std::string& text, const std::string& title,
                                    unsigned flags) {
    const int button = ::MessageBoxW(nullptr, win::widen(text).c_str(), win::widen(title).c_str(),
                                     static_cast<UINT>(flags));
    // MessageBoxW returns 0 only when it fails; otherwise the result is the id of the button
    // pressed.
    if (button == 0) return std::nullopt;
    return button;
}

bool ask_yes_no(const std::string& text, const std::string& title) {
    // Any result but Yes counts as no, including a failure to show the box.
    return ::MessageBoxW(nullptr, win::widen(text).c_str(), win::widen(title).c_str(),
                         MB_YESNO | MB_ICONWARNING) == IDYES;
}

}  // namespace veltmark::platform
