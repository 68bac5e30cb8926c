/*
 * Decides when a download counts as stalled. Each call to update restarts the clock when the byte
 * total changed or nothing is wanted; otherwise the text comes back once the same total has held
 * for the limit.
 */
#include "sync/stall_watch.h"

#include <fmt/format.h>

namespace veltmark {

std::optional<std::string> StallWatch::update(std::int64_t downloaded, int sources,
                                              bool downloading, Clock::time_point now) {
    if (!downloading || downloaded != downloaded_) {
        downloaded_ = downloaded;
        since_ = now;
        told_ = false;
        return std::nullopt;
    }
    // since_ is set here because downloaded_ starts at -1, so a first call with a real count takes
    // the reset branch.
    if (told_ || now - *since_ < limit_) return std::nullopt;
    told_ = true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *since_).count();
    const std::string who =
        sources == 0 ? "no player or web seed that holds the mods can be reached"
                     : fmt::format("the {} connected {} send nothing that is missing here", sources,
                                   sources == 1 ? "peer" : "peers");
    return fmt::format(
        "The download has received nothing for {} seconds: {}.\n\nThe master server may be "
        "down, or your connection or a firewall may block the download. What has been "
        "downloaded is kept.",
        seconds, who);
}

}  // namespace veltmark
