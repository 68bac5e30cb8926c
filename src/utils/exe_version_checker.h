#pragma once
// The version numbers of a Windows executable, read from the version resource
// in the file itself.
#include <cstdint>
#include <optional>
#include <string>

namespace veltmark {

struct WinVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t third = 0;
    std::uint16_t fourth = 0;
    bool operator==(const WinVersion&) const = default;
};

// The file version of the executable's version resource; nothing when the
// file is missing, is not a PE file, or has no valid version resource.
std::optional<WinVersion> get_version(const std::string& path);

}  // namespace veltmark
