#pragma once
// Does a mod folder hold what its torrent says, and nothing else?
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/files_list.h"

namespace veltmark {

// How names on disk are matched with the list's.
enum class LetterCase {
    // As the file system does: exactly where it tells letter cases apart,
    // else case-folded.
    as_file_system,
    // Case-folded on any disk.
    ignored,
};

// Walks the root directories that the torrent's file list names under
// base_directory and compares what lies there with the list. Entries that the
// list does not name are, by action:
//   "warn"   - the first one makes the answer false; nothing is deleted;
//   "remove" - deleted (a link as a link, never its target);
//   "ignore" - passed over.
// Where names are case-folded, an entry spelled otherwise than the list is
// superfluous when its directory also holds the list's exact spelling, so an
// entry of that spelling is never deleted. A directory link inside a root
// directory is never walked into: it is kept or removed as the link itself.
// When checksums are given, every file that has one must match it.
// True when every listed file and directory is there, every checksum matches
// and nothing superfluous is left. Operating-system errors answer false.
// Throws std::invalid_argument for an unknown action, GuardViolationError for
// a path that leads out of base_directory, and std::system_error when a file
// to be hashed cannot be read.
bool check_mod_directories(const std::vector<std::string>& files_list,
                           const std::string& base_directory, std::string_view action = "warn",
                           const std::optional<Checksums>& checksums = std::nullopt,
                           LetterCase letter_case = LetterCase::as_file_system);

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
