#pragma once
// Text sealed for the current user, in a form that fits a JSON text value:
// "protected:v1:" followed by the Base64 of the sealed bytes.
#include <string>
#include <string_view>

namespace veltmark {

inline constexpr std::string_view PROTECTED_TEXT_PREFIX = "protected:v1:";

bool is_protected_text(std::string_view stored);

// Throw platform::DataProtectionError when the key is unusable or the text was
// sealed by another key or altered.
std::string protect_text(std::string_view plain, const std::string& key_file);
std::string unprotect_text(std::string_view stored, const std::string& key_file);

}  // namespace veltmark
