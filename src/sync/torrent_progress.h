#pragma once
// The progress texts of the sync: one line per torrent for the log, and the
// session's line for the player.
#include <cstdint>
#include <libtorrent/torrent_status.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltmark {

// libtorrent's name of the state, e.g. "downloading", "checking_files".
std::string torrent_state_name(lt::torrent_status::state_t state);

// "Progress: [folder] ..." with rates, peers and state; nothing for a complete
// torrent, so seeding writes no lines.
std::optional<std::string> torrent_progress_line(const std::string& foldername,
                                                 const lt::torrent_status& status);

// The sums over the torrents of a session.
struct SessionProgress {
    std::int64_t downloaded = 0;
    std::int64_t total = 0;
    bool checking = false;  // some torrent checks its files
    int peers = 0;
    double download_rate = 0;  // payload, bytes per second
    double upload_rate = 0;
    std::int64_t total_uploaded = 0;           // payload bytes since the session started
    std::vector<std::string> unfinished;       // folder names
    std::vector<double> unfinished_fractions;  // of each unfinished mod, 0 to 1

    // downloaded / total, with a total of 0 counted as 1.
    double fraction() const;
    // "Syncing:" or "Checking missing pieces:".
    std::string action() const;
};

// Folder name and status of each torrent that has a valid handle.
SessionProgress sum_progress(
    const std::vector<std::pair<std::string, lt::torrent_status>>& torrents);

// The player's progress line; eta is the remaining time, or empty for none.
std::string session_progress_text(const SessionProgress& progress, const std::string& eta);

}  // namespace veltmark
