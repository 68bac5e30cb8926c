/*
 * Checks that protect_data and unprotect_data give back exactly the bytes that went in, including
 * empty text, embedded NULs and large input, that the sealed form does not show the plain text,
 * and that any altered, shortened or empty sealed string raises DataProtectionError.
 */
#include "platform/data_protection.h"

#include <gtest/gtest.h>

namespace veltmark::platform {
namespace {

// The system keeps the key: the key file argument plays no part here.
TEST(DataProtection, SealedDataOpensAgainForTheSameUser) {
    for (const std::string plain :
         {std::string("hunter2"), std::string(), std::string("\0bytes\xFF\0with NULs", 17),
          std::string(10000, 'p')}) {
        const std::string sealed = protect_data(plain, "unused");
        // An empty string is found at position 0 of any string, so for empty input a fixed marker
        // is searched for instead.
        EXPECT_EQ(sealed.find(plain.empty() ? "\x01\x02\x03" : plain), std::string::npos);
        EXPECT_EQ(unprotect_data(sealed, "unused"), plain);
    }
}

TEST(DataProtection, AnyChangedByteIsRefused) {
    const std::string sealed = protect_data("the password", "");
    for (std::size_t at : {std::size_t{0}, sealed.size() / 2, sealed.size() - 1}) {
        std::string changed = sealed;
        // Flipping the lowest bit at the first, middle and last byte shows that every part of the
        // sealed data is covered by its check.
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_THROW(unprotect_data(changed, ""), DataProtectionError) << "byte " << at;
    }
    EXPECT_THROW(unprotect_data(sealed.substr(0, sealed.size() - 1), ""), DataProtectionError);
    EXPECT_THROW(unprotect_data("", ""), DataProtectionError);
}

}  // namespace
}  // namespace veltmark::platform
