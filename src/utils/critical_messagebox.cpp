/*
 * Echoes each message box's quoted title and message to stdout, or to stderr once switched, and
 * flushes before the platform box is shown, so the text is out even while the box waits for the
 * user.
 */
#include "utils/critical_messagebox.h"

#include <atomic>
#include <cstdio>

#include "platform/message_box.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {
std::atomic<bool> to_stderr{false};
}

void set_messagebox_to_stderr(bool on) {
    to_stderr = on;
}

std::optional<int> MessageBox(const std::string& message, const std::string& title,
                              unsigned flags) {
    FILE* out = to_stderr ? stderr : stdout;
    std::fprintf(out, "%s\n%s\n", quote_escaped(title).c_str(), quote_escaped(message).c_str());
    std::fflush(out);
    return platform::show_message_box(message, title, flags);
}

}  // namespace veltmark
