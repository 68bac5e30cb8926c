#pragma once
// The environment variables the program looks at, read once where a process
// starts and handed to what needs them, so that a test hands in a sandbox of
// its own instead of changing its process's environment.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltmark::platform {

struct ProcessEnvironment {
    // HOME, PATH, XDG_DATA_HOME and LOCALAPPDATA; empty when unset.
    std::string home;
    std::string path;
    std::string xdg_data_home;
    std::string local_app_data;
    // APPDATA, the roaming folder of Windows; nothing when unset.
    std::optional<std::string> app_data;
    // The values of SYSTEMDRIVE, PROGRAMFILES, PROGRAMFILES(X86), ProgramW6432
    // and SYSTEMROOT, in that order, those unset or empty left out: the
    // protected folders whose files Windows diverts into the VirtualStore.
    std::vector<std::string> protected_folders;

    // The variables as lookup finds them (nothing: unset).
    static ProcessEnvironment from(
        const std::function<std::optional<std::string>(const std::string&)>& lookup);
};

// This process's variables, as they are now. Called where a process starts.
ProcessEnvironment this_process_environment();

}  // namespace veltmark::platform
