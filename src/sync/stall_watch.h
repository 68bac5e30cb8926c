#pragma once
// A download that stands still: no new byte for a while, whether nobody can be
// reached or the peers connected have nothing to give. The player is told
// once per stall, so the window can offer a way on instead of a frozen bar.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace veltmark {

class StallWatch {
  public:
    using Clock = std::chrono::steady_clock;

    explicit StallWatch(std::chrono::seconds limit) : limit_(limit) {}

    // downloaded: the payload bytes so far; sources: connected peers, web
    // seeds included (named in the text); downloading: data is wanted now (not
    // checking, not complete). The player's text once per stall, when it has
    // lasted the limit.
    std::optional<std::string> update(std::int64_t downloaded, int sources, bool downloading,
                                      Clock::time_point now);

  private:
    std::chrono::seconds limit_;
    std::int64_t downloaded_ = -1;
    std::optional<Clock::time_point> since_;
    bool told_ = false;
};

}  // namespace veltmark
