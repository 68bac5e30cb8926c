#pragma once
// A torrent's file list taken apart into the files, directories and root
// directories that it names. Paths are relative to the directory that holds
// the torrent's root directory and use the system's separator.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace veltmark {

// Relative path -> raw 20-byte SHA-1 digest of the file's content.
using Checksums = std::unordered_map<std::string, std::string>;

struct ParsedFilesList {
    // First component of every path that has a directory part.
    std::unordered_set<std::string> top_dirs;
    // Every directory that holds a listed file, at any depth.
    std::unordered_set<std::string> dirs;
    std::unordered_set<std::string> files;
    std::optional<Checksums> checksums;
};

ParsedFilesList parse_files_list(const std::vector<std::string>& files_list,
                                 const std::optional<Checksums>& checksums = std::nullopt);

// The same, as views into the list's own strings, which must outlive them.
struct ParsedFilesListView {
    std::unordered_set<std::string_view> top_dirs;
    std::unordered_set<std::string_view> dirs;
    std::unordered_set<std::string_view> files;
};
ParsedFilesListView parse_files_list_view(const std::vector<std::string>& files_list);

}  // namespace veltmark
