#pragma once
// Does a mod folder hold what its torrent says, and nothing else?
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/files_list.h"

namespace veltmark {

// Walks the root directories that the torrent's file list names under
// base_directory and compares what lies there with the list, letter case
// ignored. Entries that the list does not name are, by action:
//   "warn"   - the first one makes the answer false; nothing is deleted;
//   "remove" - deleted (a link as a link, never its target);
//   "ignore" - passed over.
// When checksums are given, every file that has one must match it.
// True when every listed file and directory is there, every checksum matches
// and nothing superfluous is left. Operating-system errors answer false.
// Throws std::invalid_argument for an unknown action, GuardViolationError for
// a path that leads out of base_directory, and std::system_error when a file
// to be hashed cannot be read.
bool check_mod_directories(const std::vector<std::string>& files_list,
                           const std::string& base_directory, std::string_view action = "warn",
                           const std::optional<Checksums>& checksums = std::nullopt);

// One file as a torrent's resume data records it.
struct FileSizeAndTime {
    std::string path;  // relative to the base directory
    std::int64_t size = 0;
    std::int64_t mtime = 0;  // whole seconds since the epoch
};

// True when every file is at least as large as recorded and was modified no
// more than 300 seconds after and 1 second before the recorded time. Stops at
// the first file that fails; a file that cannot be queried fails.
bool check_files_mtime_correct(const std::string& base_directory,
                               const std::vector<FileSizeAndTime>& files_data);

}  // namespace veltmark
