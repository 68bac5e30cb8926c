#pragma once
// Finding out whether this process may write somewhere by trying it.
#include <string>

namespace veltmark::platform {

// Creates an empty file that must not exist yet. False when something is at
// the path or the file cannot be made there.
bool create_new_file(const std::string& path);

// Opens the existing file for appending and closes it at once. False when the
// system refuses (no permission, a read-only file or file system, a file held
// open by another program on Windows); throws std::system_error for any other
// failure.
bool can_open_for_writing(const std::string& path);

}  // namespace veltmark::platform
