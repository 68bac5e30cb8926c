#pragma once
// The sizes and modification times of a torrent's files, kept in its resume
// data under "file sizes" so that a later start can tell without hashing
// whether the files were changed since.
#include <libtorrent/entry.hpp>
#include <libtorrent/fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/integrity.h"

namespace veltmark {

inline constexpr const char* FILE_SIZES_KEY = "file sizes";

// Sets "file sizes" in the resume data: one [size, mtime] pair per file of the
// torrent, pad files left out, read from disk under base_directory (which holds
// the torrent's root directory). A file that cannot be queried is [0, 0].
void add_file_sizes(lt::entry& resume_data, const lt::torrent_info& info,
                    const std::string& base_directory);

// The "file sizes" of bencoded resume data paired in order with the torrent's
// files (pad files left out). Nothing when the data does not decode, has no
// such list, or lists another number of files.
std::optional<std::vector<FileSizeAndTime>> resume_file_sizes(std::string_view resume_data,
                                                              const lt::torrent_info& info);

}  // namespace veltmark
