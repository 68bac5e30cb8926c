#pragma once
// Loose version ordering: a version text is split into runs of digits, runs of
// lower-case letters and runs of any other characters, dots dropped. Digit runs
// compare as numbers, other runs as texts, a number before a text, and a
// shorter prefix before its extensions: 1.0 < 1.0.0 < 1.0.1 < 1.1 < 2.
#include <string_view>

namespace veltmark {

// Negative, zero or positive as a is lower than, equal to or higher than b.
int loose_version_compare(std::string_view a, std::string_view b);

inline bool loose_version_less(std::string_view a, std::string_view b) {
    return loose_version_compare(a, b) < 0;
}

}  // namespace veltmark
