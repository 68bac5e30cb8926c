/*
 * Checks that compare_numeric_versions compares dotted numbers part by part as integers, where a
 * missing trailing part counts as zero. It returns 1, 0 or -1, and swapping the arguments negates
 * the result.
 */
#include "utils/numeric_version.h"

#include <gtest/gtest.h>

namespace veltmark {

TEST(CompareVersions, NumbersCompareAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"1.1.5.0", "1.0.9", 1},
             {"1.0.10", "1.0.9", 1},
             {"2.0.8.0", "1.0.9", 1},
             {"1.0.9", "1.0.9.0", 0},
             {"1.0.8", "1.0.9", -1},
             {"0.9.99", "1.0", -1},
             {"1.0", "1.0", 0},
         }) {
        EXPECT_EQ(compare_numeric_versions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(compare_numeric_versions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

}  // namespace veltmark
