// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/elevated_start.h"
#include "platform/windows/wide_text.h"
#include "platform/windows_command_line.h"

namespace veltmark::platform {

// Starts the program through the shell's runas verb, which brings up the elevation prompt;
// declining it gives nothing.
std::optional<ChildProcess> spawn_elevated(const std::string& executable,
                                           const std::vector<std::string>& args) {
    const std::wstring file = win::widen(executable);
    const std::wstring parameters = win::widen(elevation_parameters(args));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOCLOSEPROCESS keeps the process handle for the ChildProcess, NOASYNC lets the call finish
    // before returning, and FLAG_NO_UI keeps the shell's error boxes away.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_CANCELLED) return std::nullopt;  // the user said no
        throw win::system_error(error, executable);
    }
    if (info.hProcess == nullptr)
        throw win::system_error(ERROR_INVALID_HANDLE, executable + ": no process handle");
    // The ChildProcess takes the handle and gives it back through release() when dropped.
    return ChildProcess(static_cast<int>(::GetProcessId(info.hProcess)),
                        reinterpret_cast<std::intptr_t>(info.hProcess));
}

}  // namespace veltmark::platform
