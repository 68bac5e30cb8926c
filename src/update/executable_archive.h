#pragma once
// The archive that a release build appends to the launcher executable: its
// entries (zlib-compressed or stored), a table of contents and a cookie at the
// end that finds them. Read without running the executable.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace veltmark::archive {

// The entry holding the version statement of the launcher's configuration.
inline constexpr const char* VERSION_ENTRY_NAME = "src\\launcher_config\\version.py";

// A cookie was found, but the table of contents or an entry does not fit the
// file, or an entry does not inflate to its recorded length.
class ArchiveDamagedError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The version cannot be read from the executable; what() is the player's text.
class VersionReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Entry {
    std::string name;
    std::string bytes;
    bool compress = true;
};

// Appends an archive of the entries to the file, followed by padding NUL bytes
// (0 to 7). Throws std::system_error when the file cannot be written.
void append_archive(const std::string& executable, const std::vector<Entry>& entries,
                    int padding = 0);

// The first entry of that exact name, inflated when it was stored compressed.
// Nothing when the file cannot be opened, holds no archive or no such entry.
// Throws ArchiveDamagedError.
std::optional<std::string> extract_file(const std::string& executable, const std::string& name);

// The text assigned to `version` in the version entry. Throws VersionReadError
// (no entry, no assignment) or ArchiveDamagedError.
std::string get_version(const std::string& executable);

// The text of the first statement `version = "<text>"` (either quote); nothing
// when no statement assigns a quoted text to that single name.
std::optional<std::string> version_assigned_in(const std::string& source);

}  // namespace veltmark::archive
