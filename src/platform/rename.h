#pragma once
// Moving a file or directory to a name that must still be free.
#include <string>
#include <system_error>

namespace veltmark::platform {

// Renames from to to unless something exists at to, in one step where the
// file system allows it. False with ec set (file_exists when to is taken).
bool rename_no_replace(const std::string& from, const std::string& to, std::error_code& ec);

}  // namespace veltmark::platform
