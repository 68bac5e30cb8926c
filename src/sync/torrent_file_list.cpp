#include "sync/torrent_file_list.h"

#include <libtorrent/file_storage.hpp>
#include <libtorrent/torrent_info.hpp>

namespace veltmark {

std::vector<TorrentFile> torrent_file_list(const lt::torrent_info& info) {
    const lt::file_storage& storage = info.files();
    std::vector<TorrentFile> files;
    files.reserve(static_cast<std::size_t>(storage.num_files()));
    for (const lt::file_index_t index : storage.file_range()) {
        if (storage.pad_file_at(index)) continue;
        files.push_back({storage.file_path(index), storage.file_size(index)});
    }
    return files;
}

std::vector<std::string> torrent_file_paths(const lt::torrent_info& info) {
    std::vector<std::string> paths;
    for (auto& file : torrent_file_list(info)) paths.push_back(std::move(file.path));
    return paths;
}

}  // namespace veltmark
