/*
 * Helpers for loopback BitTorrent swarms: reproducible random file trees, a v1 torrent built from
 * a folder with libtorrent, and loopback-only session settings.
 */
#include "support/swarm.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <random>

#include "sync/session_settings.h"

namespace veltmark::test {

void write_random_files(const std::filesystem::path& folder, const FileSizes& files,
                        unsigned seed) {
    // One generator runs across all files in order, so the content depends on both the seed and
    // the order of the list.
    std::mt19937_64 rng(seed);
    for (const auto& [path, size] : files) {
        const auto file = folder / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        std::vector<std::uint64_t> block(8192);
        for (std::int64_t left = size; left > 0;) {
            for (auto& word : block) word = rng();
            // A block holds 8192 × 8 = 65536 bytes; the last write is trimmed. For example, 100000
            // bytes are written as 65536 and then 34464.
            const auto n = std::min<std::int64_t>(left, block.size() * sizeof(std::uint64_t));
            out.write(reinterpret_cast<const char*>(block.data()), n);
            left -= n;
        }
    }
}

std::string make_torrent(const std::filesystem::path& folder, const std::string& announce_url) {
    lt::file_storage storage;
    // `add_files` names entries with the folder as the root directory, so piece hashing below
    // reads them relative to the folder's parent.
    lt::add_files(storage, folder.string(), lt::create_torrent::v1_only);
    lt::create_torrent torrent(storage, 0, lt::create_torrent::v1_only);
    torrent.add_tracker(announce_url);
    lt::set_piece_hashes(torrent, folder.parent_path().string());
    std::string bytes;
    // The generated torrent entry is bencoded into a byte string that callers can save or parse.
    lt::bencode(std::back_inserter(bytes), torrent.generate());
    return bytes;
}

// Passes through to the session's own loopback restriction, so tests use the same settings the
// program uses.
void loopback_settings(lt::settings_pack& pack, const std::string& address) {
    restrict_to_loopback(pack, address);
}

}  // namespace veltmark::test
