#pragma once
// The label markup of the launcher's texts ("[b]", "[color=RRGGBB]",
// "[ref=target]" and their closing tags) turned into Qt rich text.
#include <QString>

namespace veltmark {

inline constexpr const char* LINK_COLOR = "#3572b0";
inline constexpr const char* ERROR_COLOR = "#ff0000";

// With markup on, the tags become HTML (colours lightened until they read on
// the window's dark panels) and everything else is escaped; an
// unknown or broken tag stays as text, unclosed tags close at the end. With
// markup off the whole text is shown literally, tags included. Line ends
// become line breaks either way.
// With markup on, the entities of escape_markup (utils/markup_escape.h) show
// as the characters they stand for, in texts and in link targets.
QString markup_to_rich_text(const QString& text, bool markup = true);

// The text as a plain label shows it: the tags dropped, the entities of
// escape_markup turned back into their characters.
QString markup_to_plain_text(const QString& text);

}  // namespace veltmark
