/*
 * Converts a time to local calendar time with localtime_r, giving nothing when the conversion
 * fails.
 */
#include "platform/local_time.h"

namespace veltmark::platform {

std::optional<std::tm> local_time(std::time_t moment) {
    std::tm local{};
    if (!::localtime_r(&moment, &local)) return std::nullopt;
    return local;
}

}  // namespace veltmark::platform
