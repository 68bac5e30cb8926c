/*
 * Recovers a process's uncut name from the last component, after either separator, of argv[0] or
 * the executable path.
 */
#include "platform/process_info.h"

namespace veltmark::platform {

namespace {

std::string base_name(const std::string& path) {
    auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

std::string full_process_name(const std::string& cut, const std::optional<std::string>& argv0,
                              const std::optional<std::string>& exe_path) {
    // argv[0] is tried before the executable path; a missing one is skipped.
    for (const auto& path : {argv0, exe_path}) {
        if (!path) continue;
        std::string name = base_name(*path);
        if (name.starts_with(cut)) return name;
    }
    return cut;
}

}  // namespace veltmark::platform
