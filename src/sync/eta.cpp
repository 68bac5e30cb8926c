/*
 * Estimates the remaining download time from the average of the last speed samples and keeps it
 * steady. calculate_eta, called on each progress report, replaces the stored estimate only when a
 * validity window tied to the time left has passed. Otherwise it counts the stored estimate down
 * by the clock.
 */
#include "sync/eta.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace veltmark {

namespace {

double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// How long a computed estimate is trusted before it is computed again.
double validity_seconds(std::optional<double> left) {
    // More time left means a longer interval: with 2 hours left, an estimate holds for 30 s.
    if (!left) return 3;
    if (*left > 3600) return 30;
    if (*left > 60) return 10;
    if (*left > 10) return 6;
    return 3;
}

}  // namespace

Eta::Eta(Clock clock) : clock_(clock ? std::move(clock) : Clock(steady_seconds)) {}

std::string Eta::calculate_eta(double speed, std::int64_t total_size,
                               std::int64_t downloaded_size) {
    values.push_back(speed);
    while (values.size() > values_count_max) values.pop_front();
    missing_size = total_size - downloaded_size;

    // A single recent sample below min_rate * 1024 (5120) hides the estimate.
    if (std::any_of(values.begin(), values.end(), [](double v) { return v < min_rate * 1024; }))
        return no_eta;

    const double now = clock_();
    const double average = std::accumulate(values.begin(), values.end(), 0.0) / values.size();
    std::optional<double> real;
    // An average below 1 leaves real empty, so the next recompute clears the estimate instead of
    // dividing by nearly zero.
    if (average >= 1) real = static_cast<double>(missing_size) / average;
    auto extrapolated = [&]() -> std::optional<double> {
        if (!calculated_secs) return std::nullopt;
        return std::max(0.0, *calculated_secs - (now - calculated_timestamp));
    };

    std::optional<double> smaller = extrapolated();
    // The window follows the smaller of the counted-down and fresh values, so a speed-up brings in
    // the new figure sooner.
    if (smaller && real)
        smaller = std::min(*smaller, *real);
    else
        smaller = std::nullopt;
    if (now > calculated_timestamp + validity_seconds(smaller)) {
        calculated_timestamp = now;
        calculated_secs = real;
    }

    const std::optional<double> shown = extrapolated();
    if (!shown) return no_eta;
    return format_eta(*shown);
}

std::string format_eta(double seconds) {
    // Truncates: 3725 s gives "1:02:05", and 59.9 gives "0:59".
    const auto total = static_cast<std::int64_t>(seconds);
    const std::int64_t hours = total / 3600;
    const std::int64_t minutes = total / 60 % 60;
    const std::int64_t secs = total % 60;
    if (hours >= 1) return fmt::format("{:d}:{:02d}:{:02d}", hours, minutes, secs);
    return fmt::format("{:d}:{:02d}", total / 60, secs);
}

}  // namespace veltmark
