#pragma once
// Texts from outside (names, paths, messages of the master server) put into a
// message that carries the label markup ("[b]", "[color=...]", "[ref=...]"):
// escaped, they show as typed while the markup around them still works.
#include <string>
#include <string_view>

namespace veltmark {

// "&" becomes "&amp;", "[" "&bl;" and "]" "&br;"; nothing else changes.
std::string escape_markup(std::string_view text);

// The inverse: the three entities back to their characters, in one pass (so
// "&amp;bl;" gives "&bl;"); any other "&" stays.
std::string unescape_markup(std::string_view text);

}  // namespace veltmark
