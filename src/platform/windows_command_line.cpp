/*
 * Builds, as plain text, the single command-line string that a Windows program receives in place
 * of an argument list.
 */
#include "platform/windows_command_line.h"

namespace veltmark::platform {

// Backslashes are counted and written only once the next character is known: before a quote they
// become 2n+1, elsewhere they stay n. Example: a\"b gives a\\\"b, and the argument `x y\` gives "x
// y\\".
std::string windows_command_line(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& arg : args) {
        if (!out.empty()) out += ' ';
        bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        if (quote) out += '"';
        std::size_t backslashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                ++backslashes;
            } else if (c == '"') {
                // Backslashes before a quote are doubled, and the quote escaped.
                out.append(backslashes * 2 + 1, '\\');
                out += '"';
                backslashes = 0;
            } else {
                out.append(backslashes, '\\');
                backslashes = 0;
                out += c;
            }
        }
        out.append(backslashes, '\\');
        // Backslashes before the closing quote are doubled too.
        if (quote) {
            out.append(backslashes, '\\');
            out += '"';
        }
    }
    return out;
}

// Each argument is wrapped in quotes as it stands, so a b and c give "a b" "c".
std::string elevation_parameters(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& a : args) {
        if (!out.empty()) out += ' ';
        out += '"' + a + '"';
    }
    return out;
}

}  // namespace veltmark::platform
