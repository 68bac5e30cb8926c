#include "utils/exe_version_checker.h"

#include "platform/pe_version.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

std::optional<WinVersion> get_version(const std::string& path) {
    try {
        // Refuses a path that is no valid text before the file is looked for.
        u_to_fs(path);
        const auto version = platform::pe_file_version(path);
        if (!version) return std::nullopt;
        return WinVersion{version->major, version->minor, version->third, version->fourth};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace veltmark
