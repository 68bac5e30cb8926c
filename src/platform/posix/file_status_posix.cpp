#include <sys/stat.h>

#include <cerrno>

#include "platform/file_status.h"

namespace veltmark::platform {

std::optional<EntryStatus> entry_status(const std::string& path, std::error_code& ec) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        ec.assign(errno, std::generic_category());
        return std::nullopt;
    }
    ec.clear();
    return EntryStatus{static_cast<std::uint64_t>(st.st_size),
                       static_cast<std::int64_t>(st.st_mtim.tv_sec)};
}

}  // namespace veltmark::platform
