#pragma once
// A moment in the local time zone, taken apart.
#include <ctime>
#include <optional>

namespace veltmark::platform {

// The calendar fields of the moment in local time; nothing when the system
// cannot represent it. Safe to call from several threads.
std::optional<std::tm> local_time(std::time_t moment);

}  // namespace veltmark::platform
