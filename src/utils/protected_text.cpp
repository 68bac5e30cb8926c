/*
 * Seals text with the platform's data protection and a key file, and stores the result as
 * PROTECTED_TEXT_PREFIX followed by Base64. unprotect_text reverses those steps: it strips the
 * prefix, decodes the Base64, then unseals. The Base64 helpers wrap OpenSSL's EVP block functions,
 * which produce no line breaks and leave the padding in the decoded length.
 */
#include "utils/protected_text.h"

#include <openssl/evp.h>

#include "platform/data_protection.h"

namespace veltmark {

namespace {

std::string base64_encode(std::string_view bytes) {
    // There are four characters for each started 3-byte group, so 5 bytes give 8; the buffer is
    // then cut to the count EVP_EncodeBlock returns.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string base64_decode(std::string_view text) {
    // EVP_DecodeBlock works on whole 4-character groups, so any other length is refused before
    // decoding.
    if (text.size() % 4 != 0)
        throw platform::DataProtectionError("The protected text is not Base64");
    std::string out(3 * (text.size() / 4), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) throw platform::DataProtectionError("The protected text is not Base64");
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    // Example: "QUI=" decodes to n = 3 with one padding character, which leaves 2 bytes.
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

}  // namespace

bool is_protected_text(std::string_view stored) {
    return stored.starts_with(PROTECTED_TEXT_PREFIX);
}

std::string protect_text(std::string_view plain, const std::string& key_file) {
    return std::string(PROTECTED_TEXT_PREFIX) +
           base64_encode(platform::protect_data(plain, key_file));
}

std::string unprotect_text(std::string_view stored, const std::string& key_file) {
    // Text without the prefix is refused, so a clear value is never handed to unprotect_data.
    if (!is_protected_text(stored))
        throw platform::DataProtectionError("The text is not protected");
    return platform::unprotect_data(base64_decode(stored.substr(PROTECTED_TEXT_PREFIX.size())),
                                    key_file);
}

}  // namespace veltmark
