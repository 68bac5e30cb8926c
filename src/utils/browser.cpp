#include "utils/browser.h"

#include <filesystem>
#include <system_error>

#include "platform/spawn.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

bool is_drive_path(const std::string& text) {
    return text.size() >= 3 && text[1] == ':' && text[2] == '\\';
}

}  // namespace

void open_hyperlink(const std::string& text) {
    std::string target = text;
    if (is_drive_path(text)) {
        std::error_code ec;
        target = u_to_fs(text);
        if (!std::filesystem::exists(target, ec)) throw PathToOpenMissingError();
    }
    try {
        // One argument, no shell: the text cannot become part of a command.
        platform::spawn({HYPERLINK_OPENER, target});
    } catch (const std::system_error&) {
        // The handler's answer is not looked at; a missing handler is one.
    }
}

}  // namespace veltmark
