/*
 * Appends a dot, 16 random hex digits and .tmp, from a per-thread generator seeded once from the
 * system's random device.
 */
#include "platform/temporary_name.h"

#include <cstdio>
#include <random>

namespace veltmark::platform {

std::string temporary_name(const std::string& path) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(rng()));
    return path + suffix + ".tmp";
}

}  // namespace veltmark::platform
