#pragma once
#include <string>

namespace veltmark {

// Compares dotted versions component by component, numbers as numbers and
// other components as text: negative, zero or positive. "1.1.5.0" > "1.0.9";
// a missing component counts as 0.
int compare_versions(const std::string& a, const std::string& b);

}  // namespace veltmark
