#include "platform/host_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace veltmark::platform {
namespace {

bool holds(const std::vector<std::string>& addresses, const std::string& address) {
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

TEST(HostLookup, LoopbackNamesAndNumbers) {
    // localhost may resolve to several addresses, so only membership is checked, while a number
    // must come back alone.
    EXPECT_TRUE(holds(ipv4_addresses("localhost"), "127.0.0.1"));
    EXPECT_EQ(ipv4_addresses("127.0.0.1"), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(ipv4_addresses("10.20.30.40"), std::vector<std::string>{"10.20.30.40"});
}

}  // namespace
}  // namespace veltmark::platform
