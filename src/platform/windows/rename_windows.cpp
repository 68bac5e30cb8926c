/*
 * Renames a file or directory only when the new name is free. A taken name is reported as
 * std::errc::file_exists so callers can test it portably, and any other failure keeps its system
 * code.
 */
#include "platform/rename.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

bool rename_no_replace(const std::string& from, const std::string& to, std::error_code& ec) {
    // Without MOVEFILE_REPLACE_EXISTING the system refuses a taken name itself.
    if (::MoveFileExW(win::system_path(from).c_str(), win::system_path(to).c_str(),
                      MOVEFILE_WRITE_THROUGH)) {
        ec.clear();
        return true;
    }
    const DWORD error = ::GetLastError();
    // Both codes can signal a taken name, and both map to the same portable error.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        ec = std::make_error_code(std::errc::file_exists);
    else
        ec.assign(static_cast<int>(error), std::system_category());
    return false;
}

}  // namespace veltmark::platform
