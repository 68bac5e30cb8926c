#include "platform/file_status.h"
#include "platform/windows/file_time.h"

namespace veltmark::platform {

// The entry itself: a reparse point is looked at, never through.
std::optional<EntryStatus> entry_status(const std::string& path, std::error_code& ec) {
    const std::wstring wide = win::system_path(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        ec.assign(static_cast<int>(::GetLastError()), std::system_category());
        return std::nullopt;
    }
    ec.clear();
    EntryStatus status;
    const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!directory)
        status.size = static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    status.mtime = win::floor_seconds(win::ticks_since_1970(data.ftLastWriteTime));
    status.allocated = status.size;
    if (!directory && !reparse) {
        // Less than the size for a sparse or compressed file.
        DWORD high = 0;
        const DWORD low = ::GetCompressedFileSizeW(wide.c_str(), &high);
        if (low != INVALID_FILE_SIZE || ::GetLastError() == NO_ERROR)
            status.allocated = static_cast<std::uint64_t>(high) << 32 | low;
    }
    return status;
}

EntryStatusReader::~EntryStatusReader() = default;

// Windows looks a name up by its whole path in any case.
std::optional<EntryStatus> EntryStatusReader::status(const std::string& path, std::error_code& ec) {
    return entry_status(path, ec);
}

}  // namespace veltmark::platform
