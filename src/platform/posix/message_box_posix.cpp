/*
 * There are no dialogs here: a message box returns no choice, and a yes/no question always answers
 * no.
 */
#include "platform/message_box.h"

namespace veltmark::platform {

std::optional<int> show_message_box(const std::string&, const std::string&, unsigned) {
    return std::nullopt;
}

bool ask_yes_no(const std::string&, const std::string&) {
    return false;
}

}  // namespace veltmark::platform
