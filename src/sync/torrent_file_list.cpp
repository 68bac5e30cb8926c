#include "sync/torrent_file_list.h"

#include <libtorrent/file_storage.hpp>
#include <libtorrent/torrent_info.hpp>
#include <string_view>

namespace veltmark {

namespace {

bool lies_inside(std::string_view path, std::string_view foldername) {
    // Both separators count: a torrent made elsewhere may carry either.
    constexpr std::string_view separators = "/\\";
    std::size_t count = 0;
    for (std::size_t start = 0;; ++count) {
        const std::size_t end = path.find_first_of(separators, start);
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (count == 0 && part != foldername) return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return count >= 1;
}

}  // namespace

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

std::optional<std::string> path_outside_folder(const std::vector<std::string>& paths,
                                               const std::string& foldername) {
    for (const std::string& path : paths) {
        if (!lies_inside(path, foldername)) return path;
    }
    return std::nullopt;
}

std::optional<std::string> file_outside_folder(const lt::torrent_info& info,
                                               const std::string& foldername) {
    const lt::file_storage& storage = info.files();
    for (const lt::file_index_t index : storage.file_range()) {
        std::string path = storage.file_path(index);
        if ((storage.file_flags(index) & lt::file_storage::flag_symlink) ||
            !lies_inside(path, foldername))
            return path;
    }
    return std::nullopt;
}

}  // namespace veltmark
