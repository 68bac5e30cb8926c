#pragma once
// Replacing a file's content so that it is either the old or the new content,
// never a mix, even when the process dies or the disk fills up mid-write.
#include <string>
#include <string_view>

namespace veltmark::platform {

// Writes the bytes to a new file beside the target, flushes it to disk and
// renames it over the target. The folder must exist. On failure the target is
// untouched, the temporary file is removed and std::system_error is thrown.
void replace_file_contents(const std::string& path, std::string_view bytes);

}  // namespace veltmark::platform
