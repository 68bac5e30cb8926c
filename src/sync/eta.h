#pragma once
// A steady remaining-time text for the download progress line.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace veltmark {

class Eta {
  public:
    // Seconds on any steady scale.
    using Clock = std::function<double()>;

    static constexpr std::size_t values_count_max = 20;
    // KiB per second; a slower sample hides the estimate.
    static constexpr double min_rate = 5;
    static constexpr const char* no_eta = "";

    explicit Eta(Clock clock = {});

    // The remaining time as "H:MM:SS" or "M:SS", or no_eta. A computed value is
    // counted down between recomputations, which happen every 3 to 30 seconds
    // depending on how much time is left.
    std::string calculate_eta(double speed, std::int64_t total_size, std::int64_t downloaded_size);

    std::deque<double> values;
    std::int64_t missing_size = 0;
    double calculated_timestamp = 0;
    std::optional<double> calculated_secs;

  private:
    Clock clock_;
};

// Whole seconds as "H:MM:SS" from one hour on, else "M:SS".
std::string format_eta(double seconds);

}  // namespace veltmark
