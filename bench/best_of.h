#pragma once
// Timing shared by the benchmarks that compare one of our functions with a
// reference tool on the same data.
#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

namespace veltmark::bench {

inline double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs both once to warm the caches, then rounds times each, interleaved;
// returns the best time of each.
inline std::pair<double, double> best_of(int rounds, const std::function<void()>& ours,
                                         const std::function<void()>& reference) {
    ours();
    reference();
    double best_ours = 1e9, best_reference = 1e9;
    for (int i = 0; i < rounds; ++i) {
        best_reference = std::min(best_reference, seconds(reference));
        best_ours = std::min(best_ours, seconds(ours));
    }
    return {best_ours, best_reference};
}

}  // namespace veltmark::bench
