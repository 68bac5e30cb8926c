#pragma once
// The files of a torrent as plain data, for code that must not see libtorrent.
#include <cstdint>
#include <libtorrent/fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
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

// The first path that does not lie inside the folder: a path must begin with
// foldername and a separator and name no empty, "." or ".." component, so a
// file directly in the base directory (a single-file torrent) or an absolute
// path is outside. Nothing when every path lies inside.
std::optional<std::string> path_outside_folder(const std::vector<std::string>& paths,
                                               const std::string& foldername);

// The same over every entry of the torrent, pad files included; a link among
// them counts as lying outside, as it may lead anywhere.
std::optional<std::string> file_outside_folder(const lt::torrent_info& info,
                                               const std::string& foldername);

// What torrent_file_list and file_outside_folder tell of a torrent.
struct TorrentFiles {
    std::vector<TorrentFile> files;
    std::optional<std::string> outside;
};

// torrent_file_list and file_outside_folder of the torrent_info that the
// bencoded bytes make. A v1 torrent whose names are all plain (printable
// ASCII without separators or characters a file system refuses) and that has
// no pad files, links or duplicate paths is read straight from its info
// dictionary, many times faster than a torrent_info is built; any other goes
// through libtorrent, which throws lt::system_error for bytes it cannot parse.
TorrentFiles read_torrent_files(std::string_view bytes, const std::string& foldername);

}  // namespace veltmark
