#include "game/ts3server_link.h"

#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool kept_as_is(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-' || c == ':';
}

// Every "%XX" with two hexadecimal digits becomes the byte XX; a "%" without
// them stays as it is.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_digit(text[i + 1]);
            const int low = hex_digit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Multi-byte UTF-8 characters are encoded byte by byte.
std::string percent_encode(std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (kept_as_is(byte)) {
            out += c;
        } else {
            out += '%';
            out += DIGITS[byte >> 4];
            out += DIGITS[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace

std::string sanitize_ts_address(std::string_view address) {
    // Decoded bytes that are not UTF-8 become U+FFFD.
    return percent_encode(decode_utf8(percent_decode(address), ErrorMode::replace));
}

std::string ts3server_link(std::string_view address) {
    return TS3SERVER_SCHEME + sanitize_ts_address(address);
}

}  // namespace veltmark
