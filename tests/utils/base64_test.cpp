/*
 * Round-trips byte strings through base64 with padding, and checks that malformed text decodes to
 * nullopt.
 */
#include "utils/base64.h"

#include <gtest/gtest.h>

namespace veltmark {
namespace {

TEST(Base64, EncodesAndDecodesWithPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {std::string("d8:\0\xff\xfe", 6), "ZDg6AP/+"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64_encode(bytes), text);
        EXPECT_EQ(base64_decode(text), bytes) << text;
    }
}

TEST(Base64, InvalidTextDecodesToNothing) {
    // The rejected inputs are: missing padding, a character outside the alphabet, a trailing
    // newline, a leading space, too much padding, padding inside the text, and the URL-safe
    // characters.
    for (const char* text : {"Zg", "Zm9v!", "Zg=\n", " Zm9v", "Z===", "Zm=v", "====", "-_-_"})
        EXPECT_EQ(base64_decode(text), std::nullopt) << text;
}

}  // namespace
}  // namespace veltmark
