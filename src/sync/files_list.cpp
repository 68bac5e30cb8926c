#include "sync/files_list.h"

#include <filesystem>
#include <string_view>

namespace veltmark {

namespace {

constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// The directory part of a path, without trailing separators; empty when there
// is none. A path made only of separators is its own directory part.
std::string_view dirname(std::string_view path) {
    const auto pos = path.rfind(kSeparator);
    if (pos == std::string_view::npos) return {};
    std::string_view head = path.substr(0, pos + 1);
    while (head.size() > 1 && head.back() == kSeparator) head.remove_suffix(1);
    return head;
}

}  // namespace

ParsedFilesListView parse_files_list_view(const std::vector<std::string>& files_list) {
    ParsedFilesListView parsed;
    parsed.files.reserve(files_list.size());
    for (const std::string_view path : files_list) {
        parsed.files.insert(path);
        // Climb until an ancestor is already known: everything above it is too.
        for (std::string_view dir = dirname(path); !dir.empty();) {
            if (!parsed.dirs.emplace(dir).second) break;
            const std::string_view parent = dirname(dir);
            if (parent.empty()) {
                parsed.top_dirs.emplace(dir);
                break;
            }
            dir = parent;
        }
    }
    return parsed;
}

ParsedFilesList parse_files_list(const std::vector<std::string>& files_list,
                                 const std::optional<Checksums>& checksums) {
    const ParsedFilesListView view = parse_files_list_view(files_list);
    ParsedFilesList parsed;
    parsed.checksums = checksums;
    for (const std::string_view dir : view.top_dirs) parsed.top_dirs.emplace(dir);
    for (const std::string_view dir : view.dirs) parsed.dirs.emplace(dir);
    for (const std::string_view file : view.files) parsed.files.emplace(file);
    return parsed;
}

}  // namespace veltmark
