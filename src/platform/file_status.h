#pragma once
// Size and modification time of a directory entry itself: a link is looked at
// as a link, never through to its target.
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace veltmark::platform {

struct EntryStatus {
    std::uint64_t size = 0;
    // Whole seconds since the epoch; the fraction is dropped.
    std::int64_t mtime = 0;
};

// Nothing when the entry cannot be queried; ec then says why.
std::optional<EntryStatus> entry_status(const std::string& path, std::error_code& ec);

}  // namespace veltmark::platform
