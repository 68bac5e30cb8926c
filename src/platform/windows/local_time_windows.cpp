#include "platform/local_time.h"

namespace veltmark::platform {

// The C runtime's thread-safe form: arguments the other way round, an error number back.
std::optional<std::tm> local_time(std::time_t moment) {
    std::tm local{};
    if (::localtime_s(&local, &moment) != 0) return std::nullopt;
    return local;
}

}  // namespace veltmark::platform
