/*
 * Checks that a detached signature from sign_detached verifies only for the exact data under the
 * matching public key. Altered data, another key and malformed or short keys and signatures all
 * make verify_detached return false instead of throwing, while signing with an invalid private key
 * throws std::invalid_argument.
 */
#include "utils/signature.h"

#include <gtest/gtest.h>

#include "utils/base64.h"

namespace veltmark {
namespace {

TEST(Signature, OnlyTheSignedBytesUnderTheRightKeyVerify) {
    const SigningKeys keys = generate_signing_keys();
    const SigningKeys other = generate_signing_keys();
    EXPECT_NE(keys.public_key, other.public_key);
    const std::string data = "{\"protocol\": \"1.0\"}";
    const std::string signature = sign_detached(keys.private_key, data);
    EXPECT_TRUE(verify_detached(keys.public_key, data, signature));

    // Flips one bit in the decoded signature; the re-encoded result must then be refused.
    std::string flipped = base64_decode(signature.substr(0, signature.size() - 1)).value();
    flipped[10] ^= 1;
    const struct {
        const char* what;
        std::string key, data, signature;
    } refused[] = {
        {"changed data", keys.public_key, data + " ", signature},
        {"other key", other.public_key, data, signature},
        {"flipped bit", keys.public_key, data, base64_encode(flipped)},
        {"empty signature", keys.public_key, data, ""},
        {"not Base64", keys.public_key, data, "%%%"},
        {"short signature", keys.public_key, data, base64_encode("0123456789")},
        {"empty key", "", data, signature},
        {"short key", base64_encode("short"), data, signature},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(verify_detached(c.key, c.data, c.signature)) << c.what;
    EXPECT_THROW(sign_detached("not a key", data), std::invalid_argument);
}

}  // namespace
}  // namespace veltmark
