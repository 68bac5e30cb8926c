#pragma once
// FILETIME (100 ns since 1601) and Unix time (since 1970).
#include <cstdint>

#include "platform/windows/wide_text.h"

namespace veltmark::platform::win {

inline constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t EPOCH_DIFFERENCE = 11'644'473'600;

inline std::int64_t ticks_since_1970(const FILETIME& time) {
    const auto ticks = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    return ticks - EPOCH_DIFFERENCE * TICKS_PER_SECOND;
}

inline FILETIME file_time(std::int64_t seconds, std::int64_t nanoseconds) {
    const std::uint64_t ticks = static_cast<std::uint64_t>(
        (seconds + EPOCH_DIFFERENCE) * TICKS_PER_SECOND + nanoseconds / 100);
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Whole seconds, rounded down as a Unix time is.
inline std::int64_t floor_seconds(std::int64_t ticks) {
    return ticks >= 0 ? ticks / TICKS_PER_SECOND
                      : -((-ticks + TICKS_PER_SECOND - 1) / TICKS_PER_SECOND);
}

}  // namespace veltmark::platform::win
