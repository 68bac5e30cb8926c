#include "gui/critical_messagebox.h"

#include <cstdio>

#include "platform/message_box.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

std::optional<int> MessageBox(const std::string& message, const std::string& title,
                              unsigned flags) {
    std::fprintf(stdout, "%s\n%s\n", quote_escaped(title).c_str(), quote_escaped(message).c_str());
    std::fflush(stdout);
    return platform::show_message_box(message, title, flags);
}

std::optional<int> show_error_box(const MessageBoxError& error) {
    return MessageBox(error.text(), error.title());
}

}  // namespace veltmark
