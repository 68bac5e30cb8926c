/*
 * Decides whether a string can be used as one mod folder's name. folder_name_problem runs its
 * checks in a fixed order and returns a sentence for the player on the first one that fails. The
 * checks are: empty, "." or "..", separators or a drive colon, control characters, byte length,
 * characters Windows forbids, a trailing dot or blank, and Windows device names.
 * is_plain_folder_name is simply the absence of such a sentence.
 */
#include "sync/folder_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace veltmark {

namespace {

// Devices that Windows opens in place of a file of that name, with any extension.
bool is_windows_device_name(std::string_view name) {
    // The stem is everything before the first dot, with trailing blanks dropped, so "CON .txt"
    // gives "con" and "Lpt3.zip" gives "lpt3".
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array<std::string_view, 4> plain = {"con", "prn", "aux", "nul"};
    if (std::find(plain.begin(), plain.end(), stem) != plain.end()) return true;
    // Only a single digit from 1 to 9 counts, so "com0" and "com10" pass as ordinary names.
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

// C0 controls, DEL, and the C1 controls (U+0080 to U+009F, "\xC2\x80" to "\xC2\x9F").
bool has_control_character(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // In UTF-8 a C1 control is the two bytes 0xC2 and 0x80 to 0x9F; the bound check keeps the
        // look at the next byte inside the string.
        if (c == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> folder_name_problem(std::string_view name) {
    if (name.empty()) return "It is empty";
    if (name == "." || name == "..") return "It names a folder above or the same folder";
    if (name.find_first_of("/\\:") != std::string_view::npos)
        return "It holds a path separator or a drive (/ \\ :)";
    if (has_control_character(name))
        return "It holds a control character (a line break, a tab or the like)";
    // Counted in bytes, not characters: a name of 241 bytes passes, one of 242 fails.
    if (name.size() > MAX_FOLDER_NAME_BYTES)
        return "It is " + std::to_string(name.size()) + " bytes long; at most " +
               std::to_string(MAX_FOLDER_NAME_BYTES) + " fit";
    if (name.find_first_of("<>\"|?*") != std::string_view::npos)
        return "It holds a character that Windows does not allow in file names (< > \" | ? *)";
    // Windows drops trailing dots and spaces, so "..." or "@mod." would name another folder.
    if (name.back() == '.' || name.back() == ' ') return "It ends with a dot or a blank";
    if (is_windows_device_name(name)) return "It is the name of a Windows device";
    return std::nullopt;
}

bool is_plain_folder_name(std::string_view name) {
    return !folder_name_problem(name);
}

}  // namespace veltmark
