/*
 * Fills a ProcessEnvironment by asking a lookup function for each variable.
 * this_process_environment supplies a lookup backed by getenv.
 */
#include "platform/process_environment.h"

#include <cstdlib>

namespace veltmark::platform {

ProcessEnvironment ProcessEnvironment::from(
    const std::function<std::optional<std::string>(const std::string&)>& lookup) {
    ProcessEnvironment environment;
    environment.home = lookup("HOME").value_or("");
    environment.path = lookup("PATH").value_or("");
    environment.xdg_data_home = lookup("XDG_DATA_HOME").value_or("");
    environment.local_app_data = lookup("LOCALAPPDATA").value_or("");
    // Unlike the others, APPDATA keeps unset apart from set but empty.
    environment.app_data = lookup("APPDATA");
    for (const char* name :
         {"SYSTEMDRIVE", "PROGRAMFILES", "PROGRAMFILES(X86)", "ProgramW6432", "SYSTEMROOT"})
        if (auto value = lookup(name); value && !value->empty())
            environment.protected_folders.push_back(std::move(*value));
    return environment;
}

ProcessEnvironment this_process_environment() {
    return ProcessEnvironment::from([](const std::string& name) -> std::optional<std::string> {
        // getenv's string is copied at once, since a later change to the environment may
        // invalidate it.
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace veltmark::platform
