#pragma once
// Base64 with the standard alphabet and "=" padding.
#include <optional>
#include <string>
#include <string_view>

namespace veltmark {

std::string base64_encode(std::string_view bytes);

// The decoded bytes, or nothing when the text is not valid padded Base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace veltmark
