/*
 * Checks that loose_version_less and loose_version_compare put a list of texts in strictly
 * ascending order, and that each text compares equal to itself. Numeric parts compare by value:
 * leading zeros do not count, digit runs may be longer than any integer type, and a number sorts
 * below text.
 */
#include "utils/loose_version.h"

#include <gtest/gtest.h>

namespace veltmark {
namespace {

TEST(LooseVersion, OrdersByComponents) {
    // Each text is lower than every text after it.
    const char* ascending[] = {"",    "0.9",  "1",     "1.0",  "1.0.0", "1.0.1", "1.0.1a",
                               "1.1", "1.2b", "1.2b3", "1.10", "2",     "2.a",   "10"};
    // Every pair i < j is tested in both directions: with 14 texts, that is 91 pairs.
    for (size_t i = 0; i < std::size(ascending); ++i) {
        EXPECT_EQ(loose_version_compare(ascending[i], ascending[i]), 0) << ascending[i];
        for (size_t j = i + 1; j < std::size(ascending); ++j) {
            EXPECT_TRUE(loose_version_less(ascending[i], ascending[j]))
                << ascending[i] << " < " << ascending[j];
            EXPECT_FALSE(loose_version_less(ascending[j], ascending[i]))
                << ascending[j] << " > " << ascending[i];
        }
    }
}

TEST(LooseVersion, NumbersCompareByValue) {
    EXPECT_EQ(loose_version_compare("1.01", "1.1"), 0);
    // Both numbers have more digits than a 64-bit integer can hold. The comparison must still
    // order them by value: 20 nines against a 1 followed by 20 zeros.
    EXPECT_TRUE(loose_version_less("1.99999999999999999999", "1.100000000000000000000"));
    EXPECT_TRUE(loose_version_less("1.9", "1.a"));  // a number before a text
}

}  // namespace
}  // namespace veltmark
