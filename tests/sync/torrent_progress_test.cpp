/*
 * Checks the progress texts of a sync. sum_progress adds the per-mod libtorrent statuses into one
 * SessionProgress, session_progress_text turns that into the line the user sees, and
 * torrent_progress_line gives a per-torrent log line only while a torrent is incomplete.
 */
#include "sync/torrent_progress.h"

#include <gtest/gtest.h>

namespace veltmark {
namespace {

// Only the fields read for the fraction and the action are set; the rest keep libtorrent's
// defaults.
lt::torrent_status status_of(std::int64_t done, std::int64_t wanted,
                             lt::torrent_status::state_t state = lt::torrent_status::downloading) {
    lt::torrent_status status;
    status.total_wanted_done = done;
    status.total_wanted = wanted;
    status.state = state;
    return status;
}

TEST(TorrentProgress, SessionTextByFractionActionRateAndEta) {
    struct Case {
        SessionProgress progress;
        std::string eta;
        std::string text;
    };
    auto progress = [](std::int64_t done, std::int64_t total, double down = 0, double up = 0,
                       bool checking = false, int peers = 0, std::int64_t uploaded = 0) {
        SessionProgress p;
        p.downloaded = done;
        p.total = total;
        p.download_rate = down;
        p.upload_rate = up;
        p.checking = checking;
        p.peers = peers;
        p.total_uploaded = uploaded;
        return p;
    };
    // Download rates are shown in KB of 1024 bytes with two decimals (1536 gives 1.50). Seeding
    // with peers shows the upload rate in whole KB (5000 gives 4.00) and the total in whole MB (5
    // MiB + 1 gives 5, 1 MiB - 1 gives 0). The ETA is appended only when one is given.
    const std::vector<Case> cases = {
        {progress(50, 100, 2048), "1:00", "Syncing: 50.00% complete (2.00 KB/s) ETA: 1:00"},
        {progress(50, 100, 1536), "", "Syncing: 50.00% complete (1.50 KB/s) "},
        // Never 100.00 while a byte is missing.
        {progress(99999, 100000), "", "Syncing: 99.99% complete (0.00 KB/s) "},
        {progress(99996, 100000), "", "Syncing: 99.99% complete (0.00 KB/s) "},
        {progress(10, 100, 0, 0, true), "",
         "Checking missing pieces: 10.00% complete (0.00 KB/s) "},
        {progress(100, 100, 0, 1023.9), "", "Ready to play. Seeding mods..."},
        // Nothing to download counts as nothing done.
        {progress(0, 0), "", "Syncing: 0.00% complete (0.00 KB/s) "},
        {progress(100, 100, 0, 5000, false, 3, 5 * 1024 * 1024 + 1), "",
         "Ready to play. Seeding mods: 3 connections (4.00 KB/s). Total: 5 MB"},
        {progress(100, 100, 0, 1024, false, 1, 1024 * 1024 - 1), "",
         "Ready to play. Seeding mods: 1 connections (1.00 KB/s). Total: 0 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(session_progress_text(c.progress, c.eta), c.text);
}

// Sums: 100 + 30 + 0 = 130 of 100 + 200 + 50 = 350 bytes. The unfinished mods keep their input
// order with their own fractions (30 / 200 and 0). One torrent checking files makes the action the
// checking one, and the rates and upload total come from the payload fields.
TEST(TorrentProgress, SumsOverTorrentsAndNamesTheUnfinished) {
    lt::torrent_status a = status_of(100, 100, lt::torrent_status::seeding);
    a.num_peers = 2;
    a.upload_payload_rate = 700;
    a.total_payload_upload = 4000;
    lt::torrent_status b = status_of(30, 200, lt::torrent_status::checking_files);
    b.num_peers = 1;
    b.download_payload_rate = 5000;
    lt::torrent_status c = status_of(0, 50);
    const SessionProgress sum = sum_progress({{"@a", a}, {"@b", b}, {"@c", c}});
    EXPECT_EQ(sum.downloaded, 130);
    EXPECT_EQ(sum.total, 350);
    EXPECT_DOUBLE_EQ(sum.fraction(), 130.0 / 350.0);
    EXPECT_EQ(sum.unfinished, (std::vector<std::string>{"@b", "@c"}));
    EXPECT_EQ(sum.unfinished_fractions, (std::vector<double>{30.0 / 200, 0.0}));
    EXPECT_EQ(sum.action(), "Checking missing pieces:");
    EXPECT_EQ(sum.peers, 3);
    EXPECT_EQ(sum.download_rate, 5000);
    EXPECT_EQ(sum.upload_rate, 700);
    EXPECT_EQ(sum.total_uploaded, 4000);

    // With no torrents the fraction is 0 rather than 0 / 0, and the action is the plain syncing
    // one.
    const SessionProgress empty = sum_progress({});
    EXPECT_EQ(empty.fraction(), 0.0);
    EXPECT_EQ(empty.action(), "Syncing:");
}

TEST(TorrentProgress, TorrentLineOnlyWhileIncomplete) {
    lt::torrent_status status = status_of(1, 2);
    status.progress = 0.5f;
    // This line reads the total rates rather than the payload ones: 2047 B/s shows as 1.0 kB/s,
    // and the state is named as libtorrent names it.
    status.download_rate = 2047;
    status.upload_rate = 1024;
    status.num_peers = 2;
    EXPECT_EQ(torrent_progress_line("@a", status),
              "Progress: [@a] 50.00% complete (down: 1.0 kB/s up: 1.0 kB/s connections: 2) "
              "downloading");
    status.state = lt::torrent_status::checking_resume_data;
    status.progress = 0.0f;
    EXPECT_EQ(torrent_progress_line("@a", status),
              "Progress: [@a] 0.00% complete (down: 1.0 kB/s up: 1.0 kB/s connections: 2) "
              "checking_resume_data");
    // Once progress reaches 1 there is no line, whatever the state.
    status.progress = 1.0f;
    EXPECT_EQ(torrent_progress_line("@a", status), std::nullopt);
}

}  // namespace
}  // namespace veltmark
