/*
 * Parses INI text line by line into an IniDocument, remembering the last option with a value so
 * that deeper indented lines can extend it; ini_value then looks values up. Section names must be
 * unique and match exactly. Option names are compared through casefold within their section, both
 * for duplicates and for lookup. Syntax errors carry only a "Line N: " label.
 */
#include "game/ts_ini.h"

#include <algorithm>

#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

constexpr std::string_view WHITE_SPACE = " \t\r\f\v";
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

std::string_view strip(std::string_view text) {
    const auto first = text.find_first_not_of(WHITE_SPACE);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(WHITE_SPACE);
    return text.substr(first, last - first + 1);
}

size_t indentation(std::string_view line) {
    const auto first = line.find_first_not_of(WHITE_SPACE);
    return first == std::string_view::npos ? line.size() : first;
}

// A trailing "\n" adds no empty line, while "a\n\nb" gives "a", "", "b", so line numbers match the
// file.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        out.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return out;
}

std::string line_label(size_t number) {
    return "Line " + std::to_string(number) + ": ";
}

const IniOption* find_option(const IniSection& section, std::string_view name) {
    const std::string folded = casefold(name);
    for (const auto& option : section.options)
        if (casefold(option.name) == folded) return &option;
    return nullptr;
}

}  // namespace

IniDocument parse_ini(std::string_view text) {
    // Dropping the byte order mark lets a header on the first line start with "[".
    if (text.starts_with(UTF8_BOM)) text.remove_prefix(UTF8_BOM.size());
    IniDocument document;
    // The option whose value the next, deeper indented line continues.
    IniOption* continued = nullptr;
    size_t continued_indent = 0;

    size_t number = 0;
    for (const std::string_view line : lines(text)) {
        ++number;
        const std::string_view content = strip(line);
        // A blank line ends a continued value, so a later indented line starts a new option.
        if (content.empty()) {
            continued = nullptr;
            continue;
        }
        // Comments are tested before continuation, so a "#" line indented under a value is dropped
        // rather than joined.
        if (content.front() == '#' || content.front() == ';') continue;

        const size_t indent = indentation(line);
        // The line only needs more indentation than the option's own line. "key = a" at column 0
        // followed by "  b" gives "a\nb".
        if (continued && indent > continued_indent) {
            *continued->value += '\n';
            *continued->value += content;
            continue;
        }
        continued = nullptr;

        if (content.front() == '[') {
            const auto close = content.rfind(']');
            // "[]" fails this test and is then read as an option named "[]". A header keeps
            // everything between "[" and the last "]" unstripped and ignores text after it.
            if (close != std::string_view::npos && close > 1) {
                std::string name(content.substr(1, close - 1));
                const bool repeated = std::any_of(document.begin(), document.end(),
                                                  [&](const auto& s) { return s.name == name; });
                if (repeated) throw IniError(line_label(number) + "repeated section");
                document.push_back({std::move(name), {}});
                continue;
            }
        }

        if (document.empty())
            throw IniError(line_label(number) + "the file contains no section header");
        const auto delimiter = content.find_first_of("=:");
        IniOption option;
        option.name = std::string(strip(content.substr(0, delimiter)));
        if (delimiter != std::string_view::npos)
            option.value = std::string(strip(content.substr(delimiter + 1)));
        if (option.name.empty()) throw IniError(line_label(number) + "option without a name");
        IniSection& section = document.back();
        if (find_option(section, option.name))
            throw IniError(line_label(number) + "repeated option");
        section.options.push_back(std::move(option));
        // Only an option with a value can be continued. The pointer is reset before any later
        // push_back could move the option.
        if (section.options.back().value) {
            continued = &section.options.back();
            continued_indent = indent;
        }
    }
    return document;
}

std::optional<std::string> ini_value(const IniDocument& document, std::string_view section,
                                     std::string_view option) {
    const auto found = std::find_if(document.begin(), document.end(),
                                    [&](const auto& s) { return s.name == section; });
    if (found == document.end()) throw IniError("No section: '" + std::string(section) + "'");
    const IniOption* value = find_option(*found, option);
    if (!value)
        throw IniError("No option '" + std::string(option) + "' in section: '" +
                       std::string(section) + "'");
    return value->value;
}

}  // namespace veltmark
