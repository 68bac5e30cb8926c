/*
 * Identifies a file by its volume serial number and 64-bit file index, read through a handle
 * opened with no access rights, so two paths reaching one file give the same pair.
 */
#include "platform/file_identity.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

std::optional<FileIdentity> file_identity(const std::string& path) {
    // Without FILE_FLAG_OPEN_REPARSE_POINT: a junction leads to its target.
    win::Handle file(::CreateFileW(win::system_path(path).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // A missing path or any failure to open or query gives nothing.
    if (!file.valid()) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

}  // namespace veltmark::platform
