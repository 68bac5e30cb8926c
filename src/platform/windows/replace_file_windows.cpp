/*
 * Replaces a file's contents by writing the bytes to a fresh temporary file, flushing it to disk
 * and then renaming it over the path. The target is thus left either with its old contents or with
 * the new ones. Each failure deletes the temporary file before throwing.
 */
#include "platform/replace_file.h"
#include "platform/temporary_name.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

void replace_file_contents(const std::string& path, std::string_view bytes) {
    std::string temp;
    std::wstring wide_temp;
    win::Handle file;
    // CREATE_NEW refuses an existing name, so up to ten names from temporary_name are tried. Any
    // other error stops at once.
    for (int attempt = 0; !file.valid() && attempt < 10; ++attempt) {
        temp = temporary_name(path);
        wide_temp = win::system_path(temp);
        file = win::Handle(::CreateFileW(wide_temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid() && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!file.valid()) throw win::last_error("Cannot create " + temp);

    // Takes the error code first, then closes the handle so DeleteFileW can remove the file.
    auto fail = [&](const std::string& what) {
        const DWORD error = ::GetLastError();
        file = win::Handle();
        ::DeleteFileW(wide_temp.c_str());
        return win::system_error(error, what + " " + temp);
    };
    while (!bytes.empty()) {
        // Each write is capped at 1 GiB (1 << 30 bytes) so the count fits a DWORD.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data(), chunk, &written, nullptr))
            throw fail("Cannot write");
        // A write that reports success with no bytes would loop forever, so it is treated as a
        // full disk.
        if (written == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            throw fail("Cannot write");
        }
        bytes.remove_prefix(written);
    }
    if (!::FlushFileBuffers(file.get())) throw fail("Cannot flush");
    // The handle was opened with no sharing, so it must be closed before the file can be moved.
    file = win::Handle();
    if (!::MoveFileExW(wide_temp.c_str(), win::system_path(path).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw fail("Cannot rename over " + path + " from");
}

}  // namespace veltmark::platform
