/*
 * Tracks one torrent's verification failures and stalls and turns them into a player text. The
 * guard records failures as alerts arrive and calls update and then verdict on each report. update
 * clears the failures counted since the last verified byte whenever the verified count grows.
 */
#include "sync/download_watch.h"

#include <fmt/format.h>

#include <algorithm>

namespace veltmark {

namespace {

const char* CONTACT = "\nContact the master server owner to fix this issue.\n";

std::string duration_text(std::chrono::seconds duration) {
    const auto seconds = duration.count();
    // Whole minutes are shown as minutes: 300 s gives "5 minutes", 60 gives "1 minute", 90 gives
    // "90 seconds".
    if (seconds % 60 == 0)
        return fmt::format("{} minute{}", seconds / 60, seconds == 60 ? "" : "s");
    return fmt::format("{} second{}", seconds, seconds == 1 ? "" : "s");
}

}  // namespace

void DownloadWatch::piece_failed(int piece) {
    // Per-piece counts are never reset, so a piece that fails in separate stalls still reaches the
    // limit.
    ++piece_failures_[piece];
    ++failed_pieces_;
}

void DownloadWatch::web_seed_failed(const std::string& url, const std::string& error) {
    web_seed_errors_[url] = error;
}

void DownloadWatch::update(std::int64_t verified, bool downloading, Clock::time_point now) {
    // The first update, even with 0, is above the initial -1 and starts the stall clock.
    if (verified > verified_) {
        // Any verified byte proves a working source: the failures so far were passing.
        verified_ = verified;
        failed_pieces_ = 0;
        web_seed_errors_.clear();
        stalled_since_ = now;
    }
    if (!downloading)
        stalled_since_.reset();
    else if (!stalled_since_)
        stalled_since_ = now;
}

std::optional<std::string> DownloadWatch::verdict(const std::string& foldername,
                                                  const DownloadWatchLimits& limits,
                                                  Clock::time_point now) const {
    const auto worst =
        std::max_element(piece_failures_.begin(), piece_failures_.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    // max_element returns the first largest value, so a tie names the lowest piece number; with
    // the default limit of 3, a piece is reported on its third failure.
    if (worst != piece_failures_.end() && worst->second >= limits.piece_failures) {
        return fmt::format(
            "The mod {} cannot be downloaded: its data does not match its torrent.\n\n"
            "Piece {} failed its check {} times.\n{}",
            foldername, worst->first, worst->second, CONTACT);
    }
    const bool failing = failed_pieces_ > 0 || !web_seed_errors_.empty();
    if (!failing || !stalled_since_ || now - *stalled_since_ < limits.stall) return std::nullopt;
    std::string reasons;
    if (failed_pieces_ > 0)
        reasons += fmt::format("Pieces that failed their check: {}\n", failed_pieces_);
    for (const auto& [url, error] : web_seed_errors_)
        reasons += fmt::format("Web seed {}: {}\n", url, error);
    return fmt::format(
        "The mod {} cannot be downloaded: nothing that matches its torrent arrived for {}.\n\n"
        "{}{}",
        foldername, duration_text(limits.stall), reasons, CONTACT);
}

}  // namespace veltmark
