/*
 * Turns libtorrent torrent statuses into text: a log line per torrent with its state name, and a
 * session summary for the player. sum_progress adds up the torrents, and session_progress_text
 * phrases the sums as either a sync percentage with rate and ETA or a seeding line. The sums count
 * only wanted bytes.
 */
#include "sync/torrent_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace veltmark {

std::string torrent_state_name(lt::torrent_status::state_t state) {
    // By number: libtorrent 2.0 keeps the old states 0 and 6 only as deprecated names.
    static constexpr std::array<const char*, 8> names = {"queued_for_checking",
                                                         "checking_files",
                                                         "downloading_metadata",
                                                         "downloading",
                                                         "finished",
                                                         "seeding",
                                                         "allocating",
                                                         "checking_resume_data"};
    // State 3 maps to "downloading". Any value from 8 up falls outside the table and yields
    // "unknown".
    const auto index = static_cast<std::size_t>(state);
    return index < names.size() ? names[index] : "unknown";
}

std::optional<std::string> torrent_progress_line(const std::string& foldername,
                                                 const lt::torrent_status& status) {
    // Only an exact 1.0 is skipped, so a torrent at 99.999% still gets its line.
    if (status.progress == 1.0f) return std::nullopt;
    return fmt::format(
        "Progress: [{}] {:.2f}% complete (down: {:.1f} kB/s up: {:.1f} kB/s connections: {}) {}",
        foldername, status.progress * 100.0, static_cast<double>(status.download_rate / 1024),
        static_cast<double>(status.upload_rate / 1024), status.num_peers,
        torrent_state_name(status.state));
}

double SessionProgress::fraction() const {
    // With total 0 the result is 0 / 1 = 0, so a session with nothing wanted reads 0, not
    // complete.
    return static_cast<double>(downloaded) / static_cast<double>(total == 0 ? 1 : total);
}

std::string SessionProgress::action() const {
    return checking ? "Checking missing pieces:" : "Syncing:";
}

SessionProgress sum_progress(
    const std::vector<std::pair<std::string, lt::torrent_status>>& torrents) {
    SessionProgress sum;
    for (const auto& [foldername, status] : torrents) {
        sum.downloaded += status.total_wanted_done;
        sum.total += status.total_wanted;
        // unfinished and unfinished_fractions grow together, so index i of one matches index i of
        // the other. For example, 300 of 1200 wanted bytes adds 0.25.
        if (status.total_wanted_done != status.total_wanted) {
            sum.unfinished.push_back(foldername);
            sum.unfinished_fractions.push_back(static_cast<double>(status.total_wanted_done) /
                                               static_cast<double>(status.total_wanted));
        }
        // A single checking torrent switches the whole line to the checking text.
        if (status.state == lt::torrent_status::checking_files) sum.checking = true;
        sum.peers += status.num_peers;
        sum.download_rate += status.download_payload_rate;
        sum.upload_rate += status.upload_payload_rate;
        sum.total_uploaded += status.total_payload_upload;
    }
    return sum;
}

std::string session_progress_text(const SessionProgress& progress, const std::string& eta) {
    if (progress.fraction() != 1.0) {
        // Capped at 99.99 so rounding never shows 100.00 before the sum is complete; a fraction of
        // 0.99999 would otherwise print 100.00.
        return fmt::format("{} {:0.2f}% complete ({:0.2f} KB/s) {}", progress.action(),
                           std::min(99.99, progress.fraction() * 100),
                           progress.download_rate / 1024,
                           eta.empty() ? std::string() : "ETA: " + eta);
    }
    // Below 1 KB/s of upload the figures are left out. The rate is first cut to whole KB/s, so
    // 1536 bytes per second shows as 1.00. total_uploaded becomes whole MiB by integer division.
    if (progress.upload_rate >= 1024) {
        return fmt::format(
            "Ready to play. Seeding mods: {} connections ({:0.2f} KB/s). Total: {} MB",
            progress.peers,
            static_cast<double>(static_cast<std::int64_t>(progress.upload_rate / 1024)),
            progress.total_uploaded / (1024 * 1024));
    }
    return "Ready to play. Seeding mods...";
}

}  // namespace veltmark
