/*
 * Tests DownloadWatch, which takes progress reports with a caller-supplied time plus piece and
 * web-seed failures, and gives a verdict text only when a download should be abandoned. Each case
 * plays a history through update, piece_failed and web_seed_failed on a clock it moves itself, and
 * then compares the verdict at the final time. A verdict comes either from one piece failing its
 * check as often as the limit allows, or from a stall of the full bound with failures since the
 * last progress.
 */
#include "sync/download_watch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace veltmark {
namespace {

using namespace std::chrono_literals;
using Clock = DownloadWatch::Clock;

// Used as three failures of one piece and a 60 s stall bound, as the cases below show.
const DownloadWatchLimits LIMITS{3, 60s};
const std::string SEED = "http://127.0.0.1:9/files/";

// Each case plays a torrent's history on a clock of its own and asks for the
// verdict at the end; the time steps are what the sync would see once a second.
TEST(DownloadWatchTest, GivesUpOnlyOnRepeatedFailuresOrAStallFullOfFailures) {
    // A case's history gets the watch and the clock it must advance.
    struct Case {
        const char* what;
        std::function<void(DownloadWatch&, Clock::time_point&)> history;
        std::string verdict;  // empty: none
    };
    // Moves the clock first and then reports, so every update carries the new time; verified is
    // the byte count so far, not an increment.
    auto advance = [](DownloadWatch& w, Clock::time_point& t, std::chrono::seconds by,
                      std::int64_t verified = 0, bool downloading = true) {
        t += by;
        w.update(verified, downloading, t);
    };
    const std::string stall_text =
        "The mod @a cannot be downloaded: nothing that matches its torrent arrived for 1 "
        "minute.\n\n";
    const std::string contact = "\nContact the master server owner to fix this issue.\n";
    const std::vector<Case> cases = {
        {"one piece failing three times",
         [&](DownloadWatch& w, Clock::time_point& t) {
             // Piece 7 reaches the limit of 3; piece 8's single failure does not show in the
             // verdict.
             advance(w, t, 0s);
             for (int i = 0; i < 3; ++i) w.piece_failed(7);
             w.piece_failed(8);
         },
         "The mod @a cannot be downloaded: its data does not match its torrent.\n\nPiece 7 "
         "failed its check 3 times.\n" +
             contact},
        {"pieces failing twice each, then progress",
         [&](DownloadWatch& w, Clock::time_point& t) {
             advance(w, t, 0s);
             for (int piece : {1, 2, 1, 2}) w.piece_failed(piece);
             // Each step is 59 s, one short of the bound, and the first one brings progress, so no
             // stall is reached and two failures per piece stay under the limit.
             advance(w, t, 59s, 16384);
             advance(w, t, 59s, 16384);
         },
         ""},
        {"same piece failing across progress",
         [&](DownloadWatch& w, Clock::time_point& t) {
             advance(w, t, 0s);
             w.piece_failed(4);
             // Failure counts survive progress: the third failure of piece 4 gives a verdict even
             // though bytes arrived between the failures.
             advance(w, t, 5s, 16384);
             w.piece_failed(4);
             advance(w, t, 5s, 32768);
             w.piece_failed(4);
         },
         "The mod @a cannot be downloaded: its data does not match its torrent.\n\nPiece 4 "
         "failed its check 3 times.\n" +
             contact},
        {"web seed failing, no progress for the whole bound",
         [&](DownloadWatch& w, Clock::time_point& t) {
             advance(w, t, 0s);
             w.web_seed_failed(SEED, "404 Not Found");
             // Exactly 60 s with no bytes after a web seed failure reaches the bound; the verdict
             // quotes the seed's URL and its error.
             advance(w, t, 60s);
         },
         stall_text + "Web seed " + SEED + ": 404 Not Found\n" + contact},
        {"web seed failing, one second short of the bound",
         [&](DownloadWatch& w, Clock::time_point& t) {
             advance(w, t, 0s);
             w.web_seed_failed(SEED, "404 Not Found");
             // 59 s is one second short, so there is no verdict yet.
             advance(w, t, 59s);
         },
         ""},
        {"failures, then progress restarting the bound",
         [&](DownloadWatch& w, Clock::time_point& t) {
             advance(w, t, 0s);
             w.web_seed_failed(SEED, "404 Not Found");
             w.piece_failed(1);
             // Progress at 30 s restarts the bound; the next 59 s bring no new bytes (16384 is
             // unchanged) yet stay short of 60 s since that progress.
             advance(w, t, 30s, 16384);
             advance(w, t, 59s, 16384);
         },
         ""},
        {"failures after the last progress, stalled for the bound",
         [&](DownloadWatch& w, Clock::time_point& t) {
             advance(w, t, 0s);
             advance(w, t, 10s, 16384);
             w.piece_failed(1);
             w.piece_failed(2);
             // The byte count stays at 16384, so these 60 s are a stall, and the failures since
             // the last progress turn it into a verdict that counts two failed pieces.
             advance(w, t, 60s, 16384);
         },
         stall_text + "Pieces that failed their check: 2\n" + contact},
        {"no source at all is no failure",
         [&](DownloadWatch& w, Clock::time_point& t) {
             advance(w, t, 0s);
             // An hour without bytes and without any failure gives no verdict.
             advance(w, t, 3600s);
         },
         ""},
        {"checking its files is no stall",
         [&](DownloadWatch& w, Clock::time_point& t) {
             // The false flag reports a torrent that is not downloading, such as one checking its
             // files.
             advance(w, t, 0s, 0, false);
             w.web_seed_failed(SEED, "404 Not Found");
             advance(w, t, 120s, 0, false);
             // After 150 s without bytes and with a failure on record there is still no verdict:
             // the 120 s spent not downloading did not count toward the 60 s bound.
             advance(w, t, 30s);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadWatch watch;
        // A default time point, so every case starts from the same clock.
        Clock::time_point now{};
        c.history(watch, now);
        // value_or maps "no verdict" to the empty string used in the table.
        EXPECT_EQ(watch.verdict("@a", LIMITS, now).value_or(""), c.verdict);
    }
}

}  // namespace
}  // namespace veltmark
