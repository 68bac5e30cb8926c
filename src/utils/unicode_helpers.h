#pragma once
// Text conversion. Inside the program all text is UTF-8 in std::string; bytes
// from the operating system are checked on entry.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veltmark {

// A failed text conversion: "{message}. Original exception: {class} Text: {quoted data}".
class UnicodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class ErrorMode { strict, replace, ignore };

// Checks that the bytes are UTF-8. strict throws UnicodeError; replace puts
// U+FFFD in place of each undecodable sequence; ignore drops it.
std::string decode_utf8(std::string_view bytes, ErrorMode mode = ErrorMode::strict);
std::string encode_utf8(std::string_view text, ErrorMode mode = ErrorMode::strict);

// The file system's encoding is UTF-8 here; these only check.
std::string fs_to_u(std::string_view bytes);
std::string u_to_fs(std::string_view text);
std::vector<std::string> fs_to_u_list(const std::vector<std::string>& items);
std::vector<std::string> u_to_fs_list(const std::vector<std::string>& items);

// Full Unicode upper case, then lower case: the one rule for caseless comparison.
std::string casefold(std::string_view text);

// The quoted, escaped form of a text used in error reports: single quotes,
// backslash escapes for control characters, \xNN for bytes that are not UTF-8.
std::string quote_escaped(std::string_view text);

}  // namespace veltmark
