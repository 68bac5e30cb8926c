#pragma once
// Notices a torrent whose data never verifies: a piece that fails its check
// again and again, or no verified byte for a long time while only failures
// arrive (pieces failing their check, web seeds answering with errors).
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace veltmark {

struct DownloadWatchLimits {
    // A piece that fails its check this often is wrong at its source.
    int piece_failures = 3;
    // No verified byte for this long while only failures arrive.
    std::chrono::seconds stall{300};
    // No new byte and no source connected for this long: the player is told.
    std::chrono::seconds no_data{60};
};

class DownloadWatch {
  public:
    using Clock = std::chrono::steady_clock;

    void piece_failed(int piece);
    void web_seed_failed(const std::string& url, const std::string& error);
    // The bytes verified so far; downloading: the torrent wants data now (not
    // checking its files, paused or complete), so a stall counts.
    void update(std::int64_t verified, bool downloading, Clock::time_point now);
    // The player's text once the torrent is known not to verify.
    std::optional<std::string> verdict(const std::string& foldername,
                                       const DownloadWatchLimits& limits,
                                       Clock::time_point now) const;

  private:
    std::map<int, int> piece_failures_;  // over the whole sync
    // Since the last verified byte:
    int failed_pieces_ = 0;
    std::map<std::string, std::string> web_seed_errors_;
    std::optional<Clock::time_point> stalled_since_;
    std::int64_t verified_ = -1;
};

}  // namespace veltmark
