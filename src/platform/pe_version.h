#pragma once
// The file version in the version resource of a Windows executable (PE32 or
// PE32+), read from the file's own bytes, so that it works on any system.
#include <cstdint>
#include <optional>
#include <string>

namespace veltmark::platform {

struct FileVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t third = 0;
    std::uint16_t fourth = 0;
    bool operator==(const FileVersion&) const = default;
};

// Nothing when the file is missing, is not a PE file, or has no valid version
// resource. Throws std::filesystem::filesystem_error when the UTF-8 path
// cannot be converted for the system.
std::optional<FileVersion> pe_file_version(const std::string& path);

}  // namespace veltmark::platform
