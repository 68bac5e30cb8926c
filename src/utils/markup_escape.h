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

// The text as a plain label shows it: the known tags ("[b]", "[color=...]",
// "[ref=...]" and their closing tags) dropped, the entities turned back into
// their characters. Unknown tags stay as text.
std::string markup_to_plain(const std::string& text);

}  // namespace veltmark
