#pragma once
// Which file or directory a path leads to, so that two paths to the same
// directory (through a link, a junction or a second name) can be told apart
// from two different directories.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace veltmark::platform {

// The volume and the file's number on it: device and inode numbers here,
// volume serial number and file index on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const noexcept {
        return std::hash<std::uint64_t>{}(id.index * 0x9E3779B97F4A7C15ULL ^ id.volume);
    }
};

// The identity of what the path leads to, links and junctions followed.
// Nothing when it cannot be read (missing path, broken link, no permission).
std::optional<FileIdentity> file_identity(const std::string& path);

}  // namespace veltmark::platform
