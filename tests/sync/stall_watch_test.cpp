#include "sync/stall_watch.h"

#include <gtest/gtest.h>

namespace veltmark {
namespace {

using namespace std::chrono_literals;
using Clock = StallWatch::Clock;

// One step of a download: bytes so far, connected sources, whether data is
// wanted, seconds since the start, and whether the player is told then.
struct Step {
    std::int64_t downloaded;
    int sources;
    bool downloading;
    int at_seconds;
    bool told;
};

TEST(StallWatch, TellsOncePerStallAndNamesWhoIsConnected) {
    const Step steps[] = {
        {100, 0, true, 0, false},   {100, 0, true, 9, false},  // not yet the limit
        {100, 0, true, 10, true},    // ten seconds without a byte, nobody reachable
        {100, 0, true, 30, false},   // told once
        {200, 2, true, 31, false},   // data again: a new stall may come
        {200, 2, true, 41, true},    // connected peers that send nothing stall too
        {200, 0, false, 42, false},  // checking or complete: nothing to wait for
        {200, 0, true, 51, false},  {200, 0, true, 52, true},
    };
    StallWatch watch(10s);
    const Clock::time_point start = Clock::now();
    for (const Step& step : steps) {
        const auto text = watch.update(step.downloaded, step.sources, step.downloading,
                                       start + std::chrono::seconds(step.at_seconds));
        ASSERT_EQ(text.has_value(), step.told) << "at " << step.at_seconds << " s";
        if (!text) continue;
        EXPECT_NE(text->find("What has been downloaded is kept."), std::string::npos);
        EXPECT_NE(text->find(step.sources ? "the 2 connected peers send nothing"
                                          : "no player or web seed"),
                  std::string::npos)
            << *text;
    }
}

}  // namespace
}  // namespace veltmark
