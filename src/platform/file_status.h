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
    // Bytes the entry takes on disk: less than size for a file with holes.
    std::uint64_t allocated = 0;
};

// Nothing when the entry cannot be queried; ec then says why.
std::optional<EntryStatus> entry_status(const std::string& path, std::error_code& ec);

// entry_status for many paths in a row: the directory of the last path stays
// open, so the next entry of that directory is looked up by its name alone
// instead of by its whole path.
class EntryStatusReader {
  public:
    EntryStatusReader() = default;
    EntryStatusReader(const EntryStatusReader&) = delete;
    EntryStatusReader& operator=(const EntryStatusReader&) = delete;
    ~EntryStatusReader();

    std::optional<EntryStatus> status(const std::string& path, std::error_code& ec);

  private:
    std::string directory_;
    int directory_handle_ = -1;
};

}  // namespace veltmark::platform
