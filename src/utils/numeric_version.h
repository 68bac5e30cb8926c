#pragma once
#include <string>

namespace veltmark {

// Compares dotted versions component by component, numbers as numbers and
// other components as text: negative, zero or positive. "1.1.5.0" > "1.0.9";
// a missing component counts as 0. Used for library versions; the metadata's
// protocol version uses the loose ordering (loose_version.h).
int compare_numeric_versions(const std::string& a, const std::string& b);

}  // namespace veltmark
