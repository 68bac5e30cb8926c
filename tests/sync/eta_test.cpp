#include "sync/eta.h"

#include <gtest/gtest.h>

namespace veltmark {
namespace {

constexpr double FAST = 100 * 1024;  // bytes per second

// An Eta on a clock the test moves.
struct EtaOnClock {
    double now = 1000;
    Eta eta{[this] { return now; }};

    // Speed FAST with as much missing as lasts the given seconds at that speed.
    std::string at(double time, double seconds_left) {
        now = time;
        const auto missing = static_cast<std::int64_t>(seconds_left * FAST);
        return eta.calculate_eta(FAST, missing + 5, 5);
    }
};

TEST(Eta, FormatsHoursOnlyWhenAtLeastOneIsLeft) {
    const std::vector<std::pair<double, std::string>> cases = {
        {10800, "3:00:00"}, {59, "0:59"},      {59.9, "0:59"},      {0, "0:00"},
        {3599, "59:59"},    {3600, "1:00:00"}, {36061, "10:01:01"}, {61, "1:01"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(format_eta(seconds), text) << seconds;

    EtaOnClock clock;
    EXPECT_EQ(clock.at(1000, 3 * 3600), "3:00:00");
}

TEST(Eta, OneSlowSampleAmongTheLastTwentyHidesTheEstimate) {
    EtaOnClock clock;
    EXPECT_EQ(clock.at(1000, 100), "1:40");
    clock.now = 1001;
    EXPECT_EQ(clock.eta.calculate_eta(5 * 1024 - 1, 1000000, 0), Eta::no_eta);
    // The slow sample stays among the last 20 for 19 more fast ones.
    for (int i = 0; i < 19; ++i) EXPECT_EQ(clock.at(1002 + i, 100), "") << i;
    EXPECT_NE(clock.at(1030, 100), "");
    EXPECT_EQ(clock.eta.values.size(), Eta::values_count_max);
    // Exactly the minimum rate is not slow.
    Eta exact([] { return 5.0; });
    EXPECT_EQ(exact.calculate_eta(5 * 1024, 5 * 1024 * 70, 0), "1:10");
}

TEST(Eta, CountsDownAndRecomputesAfterAValidityThatGrowsWithTheTimeLeft) {
    // Seconds left -> how long a computed value is shown before it is computed again.
    const std::vector<std::pair<double, double>> cases = {{7200, 30}, {600, 10}, {30, 6}, {5, 3}};
    for (const auto& [left, validity] : cases) {
        EtaOnClock clock;
        EXPECT_EQ(clock.at(1000, left), format_eta(left)) << left;
        // The download stalled, the samples did not: the real estimate stays,
        // the shown one counts down.
        EXPECT_EQ(clock.at(1000 + validity - 0.5, left), format_eta(left - validity + 0.5)) << left;
        EXPECT_EQ(clock.at(1000 + validity + 0.5, left), format_eta(left)) << left;
    }
}

TEST(Eta, CountdownStopsAtZero) {
    EtaOnClock clock;
    EXPECT_EQ(clock.at(1000, 2), "0:02");
    // The shown value never goes below zero.
    EXPECT_EQ(clock.at(1002.9, 2), "0:00");
    EXPECT_EQ(clock.at(1004, 0), "0:00");
}

}  // namespace
}  // namespace veltmark
