/*
 * Records each torrent file's size and modification time in resume data, and reads them back
 * paired with the file paths. Both sides walk torrent_file_list in the same order, so the n-th
 * pair belongs to the n-th file.
 */
#include "sync/resume_data.h"

#include <filesystem>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/torrent_info.hpp>
#include <system_error>

#include "platform/file_status.h"
#include "sync/torrent_file_list.h"

namespace veltmark {

void add_file_sizes(lt::entry& resume_data, const lt::torrent_info& info,
                    const std::string& base_directory) {
    lt::entry::list_type sizes;
    for (const TorrentFile& file : torrent_file_list(info)) {
        std::error_code ec;
        const auto status = platform::entry_status(
            (std::filesystem::path(base_directory) / file.path).string(), ec);
        lt::entry::list_type pair;
        // The error code is not checked: a file that cannot be queried yields an empty status and
        // so [0, 0].
        pair.emplace_back(status ? static_cast<std::int64_t>(status->size) : 0);
        pair.emplace_back(status ? status->mtime : 0);
        sizes.emplace_back(std::move(pair));
    }
    // Any earlier "file sizes" value is replaced.
    resume_data[FILE_SIZES_KEY] = std::move(sizes);
}

std::optional<std::vector<FileSizeAndTime>> resume_file_sizes(std::string_view resume_data,
                                                              const lt::torrent_info& info) {
    lt::error_code ec;
    const lt::bdecode_node root = lt::bdecode(resume_data, ec);
    if (ec || root.type() != lt::bdecode_node::dict_t) return std::nullopt;
    const lt::bdecode_node sizes = root.dict_find_list(FILE_SIZES_KEY);
    const std::vector<TorrentFile> files = torrent_file_list(info);
    // dict_find_list gives an empty node when the key is missing or is not a list. Example: a
    // torrent with 3 files and a list of 2 pairs gives nothing.
    if (!sizes || sizes.list_size() != static_cast<int>(files.size())) return std::nullopt;

    std::vector<FileSizeAndTime> paired;
    paired.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const lt::bdecode_node pair = sizes.list_at(static_cast<int>(i));
        // A single malformed pair discards the whole list.
        if (pair.type() != lt::bdecode_node::list_t || pair.list_size() != 2) return std::nullopt;
        paired.push_back({files[i].path, pair.list_int_value_at(0), pair.list_int_value_at(1)});
    }
    return paired;
}

}  // namespace veltmark
