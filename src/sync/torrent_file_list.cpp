/*
 * Lists a torrent's files as plain paths and sizes, and finds the first file that lies outside the
 * mod's folder. read_torrent_files first tries a reader of the bencoded info dictionary. That
 * reader accepts only torrents that libtorrent would lay out exactly as written, and at the first
 * doubt it returns nothing. Any torrent it refuses is parsed into a torrent_info and handed to
 * torrent_file_list and file_outside_folder. lies_inside is the single containment test shared by
 * both paths and by path_outside_folder.
 */
#include "sync/torrent_file_list.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/file_storage.hpp>
#include <libtorrent/torrent_info.hpp>
#include <string_view>
#include <unordered_set>

#include "sync/torrent_utils.h"

namespace veltmark {

namespace {

// True only for a path with at least two components, the first equal to foldername and none empty,
// "." or "..". Traces: "mod/a" gives "mod" (count 0) and "a" (count 1) and passes. "mod" alone
// stops at count 0 and fails. "/mod/a" and "mod//a" fail on the empty part, and "other/a" fails on
// its first part.
bool lies_inside(std::string_view path, std::string_view foldername) {
    // Both separators count: a torrent made elsewhere may carry either.
    constexpr std::string_view separators = "/\\";
    std::size_t count = 0;
    for (std::size_t start = 0;; ++count) {
        const std::size_t end = path.find_first_of(separators, start);
        // When end is npos, end - start wraps around to a huge length, so substr takes the rest of
        // the path.
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (count == 0 && part != foldername) return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return count >= 1;
}

// Copies only the pointer and length, so the result still points into the decoded bytes.
std::string_view view(lt::string_view text) {
    return {text.data(), text.size()};
}

// A name that libtorrent keeps as it is on every system.
bool is_plain_name(std::string_view name) {
    // A name is refused for length over 200, a leading or trailing space, a trailing dot, a
    // control character, any byte outside printable ASCII, or any listed character. Whether char
    // is signed or not, bytes from 0x80 up fail one of the two range tests.
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    if (name.front() == ' ' || name.back() == ' ' || name.back() == '.') return false;
    constexpr std::string_view refused = "/\\:*?\"<>|";
    for (const char c : name) {
        if (c < 0x20 || c > 0x7e || refused.find(c) != std::string_view::npos) return false;
    }
    return true;
}

// False as soon as the dictionary holds a key outside the list. Any field the reader does not
// understand, such as those of a v2 torrent, therefore sends the torrent to libtorrent.
bool has_only_keys(const lt::bdecode_node& dict, std::initializer_list<std::string_view> keys) {
    for (int i = 0; i < dict.dict_size(); ++i) {
        const std::string_view key = view(dict.dict_at(i).first);
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) return false;
    }
    return true;
}

// The files of a plain v1 torrent from its info dictionary; nothing when
// libtorrent might read the torrent otherwise (or refuse it).
std::optional<std::vector<TorrentFile>> read_plain_v1_files(std::string_view bytes) {
    // Paths are joined with the system's separator, the form in which TorrentFile keeps them.
    constexpr char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    lt::error_code ec;
    const lt::bdecode_node root = lt::bdecode(bytes, ec);
    if (ec || root.type() != lt::bdecode_node::dict_t) return std::nullopt;
    const lt::bdecode_node info = root.dict_find_dict("info");
    if (!info || !has_only_keys(info, {"name", "piece length", "pieces", "files", "length",
                                       "private", "source"}))
        return std::nullopt;
    const std::string_view name = view(info.dict_find_string_value("name"));
    const std::int64_t piece_length = info.dict_find_int_value("piece length", 0);
    const lt::bdecode_node pieces = info.dict_find_string("pieces");
    if (!is_plain_name(name) || piece_length <= 0 || !pieces) return std::nullopt;

    std::vector<TorrentFile> files;
    std::int64_t total = 0;
    const lt::bdecode_node list = info.dict_find_list("files");
    // With no files list this is a single-file torrent whose one path is just the name.
    // lies_inside later reports that path as outside the folder.
    if (!list) {
        const std::int64_t length = info.dict_find_int_value("length", -1);
        if (length < 0) return std::nullopt;
        files.push_back({std::string(name), length});
        total = length;
    } else {
        // A torrent with both a length and a files list, or with an empty files list, is left to
        // libtorrent.
        if (info.dict_find("length") || list.list_size() == 0) return std::nullopt;
        files.reserve(static_cast<std::size_t>(list.list_size()));
        for (int i = 0; i < list.list_size(); ++i) {
            const lt::bdecode_node entry = list.list_at(i);
            if (entry.type() != lt::bdecode_node::dict_t ||
                !has_only_keys(entry, {"length", "path", "attr"}))
                return std::nullopt;
            // Executable and hidden files only: pad files and links are libtorrent's to read.
            const std::string_view attr = view(entry.dict_find_string_value("attr"));
            if (attr.find_first_not_of("xh") != std::string_view::npos) return std::nullopt;
            const std::int64_t length = entry.dict_find_int_value("length", -1);
            const lt::bdecode_node path = entry.dict_find_list("path");
            if (length < 0 || !path || path.list_size() == 0) return std::nullopt;
            std::string joined(name);
            for (int j = 0; j < path.list_size(); ++j) {
                const lt::bdecode_node element = path.list_at(j);
                if (element.type() != lt::bdecode_node::string_t ||
                    !is_plain_name(view(element.string_value())))
                    return std::nullopt;
                joined += separator;
                joined += view(element.string_value());
            }
            // Each file is capped before it is added to the total.
            if (length > (std::int64_t{1} << 50)) return std::nullopt;
            files.push_back({std::move(joined), length});
            total += length;
        }
    }
    // Sizes far beyond any disk, or nothing at all, are libtorrent's to judge.
    constexpr std::int64_t largest = std::int64_t{1} << 50;
    // The pieces string holds one 20-byte hash per piece. With total 100 and piece length 64 that
    // is (100 + 63) / 64 = 2 pieces, so exactly 40 bytes; any other length is refused.
    if (total <= 0 || total > largest || piece_length > largest ||
        pieces.string_length() != (total + piece_length - 1) / piece_length * 20)
        return std::nullopt;

    // libtorrent renames a second file of one path, letter case ignored, or
    // a file where a directory of another lies.
    std::vector<std::string> lowered;
    lowered.reserve(files.size());
    for (const TorrentFile& file : files) {
        // Only ASCII letters are folded, since only ASCII names get this far.
        std::string& path = lowered.emplace_back(file.path);
        for (char& c : path) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // The views point into lowered, which no longer grows, so they stay valid. "Mod/A.pbo" and
    // "mod/a.pbo" fold to one entry, the set comes out smaller than the list, and the torrent is
    // refused.
    std::unordered_set<std::string_view> paths(lowered.begin(), lowered.end());
    if (paths.size() != lowered.size()) return std::nullopt;
    for (const std::string_view path : lowered) {
        // Each separator position yields a parent directory. For "mod/x/y" the prefixes "mod" and
        // "mod/x" are looked up, so a file named "mod/x" beside it refuses the torrent.
        for (auto end = path.find(separator); end != std::string_view::npos;
             end = path.find(separator, end + 1)) {
            if (paths.contains(path.substr(0, end))) return std::nullopt;
        }
    }
    return files;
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
    // Stops at the first failing path, so at most one path is reported.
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

TorrentFiles read_torrent_files(std::string_view bytes, const std::string& foldername) {
    // The fast reader yields only torrents without pad files or links, so testing its own files
    // finds what file_outside_folder would.
    if (auto files = read_plain_v1_files(bytes)) {
        TorrentFiles read{std::move(*files), std::nullopt};
        for (const TorrentFile& file : read.files) {
            if (!lies_inside(file.path, foldername)) {
                read.outside = file.path;
                break;
            }
        }
        return read;
    }
    // Every torrent the fast reader refused is parsed in full here, and bytes that cannot be
    // parsed throw from this call.
    const auto info = get_torrent_info_from_bytestring(bytes);
    return {torrent_file_list(*info), file_outside_folder(*info, foldername)};
}

}  // namespace veltmark
