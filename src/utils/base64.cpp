/*
 * Converts between bytes and standard base64 text using OpenSSL's block routines, and adds the
 * length and alphabet checks that decoding needs.
 */
#include "utils/base64.h"

#include <openssl/evp.h>

namespace veltmark {

namespace {

bool is_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    // Four characters per started group of three bytes: 4 bytes give 8 characters.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (bytes.empty()) return out;
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    // EVP_DecodeBlock skips white space and ignores misplaced padding, so the
    // shape is checked here first.
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    for (size_t i = 0; i < text.size() - padding; ++i)
        if (!is_alphabet(text[i])) return std::nullopt;
    if (text.empty()) return std::string();

    // Three bytes per four characters, the most the input can yield.
    std::string out(3 * text.size() / 4, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes, so the padding is subtracted: "QQ==" decodes
    // to 3 bytes, less 2, which leaves one byte.
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

}  // namespace veltmark
