#pragma once
// The files of a torrent as plain data, for code that must not see libtorrent.
#include <cstdint>
#include <libtorrent/fwd.hpp>
#include <string>
#include <vector>

namespace veltmark {

struct TorrentFile {
    // Relative to the directory that holds the torrent's root directory, with
    // the system's separator.
    std::string path;
    std::int64_t size = 0;
};

// The torrent's files in its own order, pad files left out.
std::vector<TorrentFile> torrent_file_list(const lt::torrent_info& info);

// Only the paths of torrent_file_list.
std::vector<std::string> torrent_file_paths(const lt::torrent_info& info);

}  // namespace veltmark
