#pragma once
// The name of a new file beside another, for writing before it is renamed
// over that other.
#include <string>

namespace veltmark::platform {

// path with a random suffix and ".tmp"; a caller that meets an existing file
// asks again.
std::string temporary_name(const std::string& path);

}  // namespace veltmark::platform
