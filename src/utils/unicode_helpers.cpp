/*
 * Checks and repairs UTF-8, folds case, and quotes text for error messages. decode_utf8 and
 * encode_utf8 share one scanner, convert, which copies each valid sequence and handles the
 * remaining bytes by mode. The file-system helpers replace bad bytes on the way in and stay strict
 * on the way out. casefold lowers plain ASCII itself and hands other text to ICU.
 */
#include "utils/unicode_helpers.h"

#include <fmt/format.h>
#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace veltmark {

namespace {

// Length of the valid UTF-8 sequence at i, or 0 when the bytes there do not decode.
size_t valid_sequence_length(std::string_view s, size_t i) {
    // U8_NEXT moves pos past the sequence and sets c negative when the bytes are not well formed,
    // so a two-byte character gives 2 and a stray continuation byte gives 0.
    int32_t pos = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
    return c < 0 ? 0 : static_cast<size_t>(pos) - i;
}

std::string convert(std::string_view bytes, ErrorMode mode, const char* what) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t n = valid_sequence_length(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
            continue;
        }
        // Each byte that starts no valid sequence is handled alone: strict throws at the first,
        // replace adds one U+FFFD per byte, and ignore drops it.
        if (mode == ErrorMode::strict) {
            std::string reason = fmt::format(
                "'utf-8' codec can't {} byte 0x{:02x} in position {}: invalid start byte", what,
                static_cast<unsigned char>(bytes[i]), i);
            // The message gives the offending byte in hex and its offset, then the whole input in
            // quote_escaped form.
            throw UnicodeError(fmt::format("{}. Original exception: {} Text: {}", reason,
                                           "UnicodeDecodeError", quote_escaped(bytes)));
        }
        if (mode == ErrorMode::replace) out.append("\xEF\xBF\xBD");
        ++i;
    }
    return out;
}

}  // namespace

std::string decode_utf8(std::string_view bytes, ErrorMode mode) {
    return convert(bytes, mode, "decode");
}

std::string encode_utf8(std::string_view text, ErrorMode mode) {
    return convert(text, mode, "encode");
}

std::string fs_to_u(std::string_view bytes) {
    // Text coming from the system never throws; bad bytes become U+FFFD.
    return decode_utf8(bytes, ErrorMode::replace);
}

std::string u_to_fs(std::string_view text) {
    // Strict, so text headed to the system that holds bad bytes throws UnicodeError.
    return encode_utf8(text);
}

std::vector<std::string> fs_to_u_list(const std::vector<std::string>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(fs_to_u(i));
    return out;
}

std::vector<std::string> u_to_fs_list(const std::vector<std::string>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(u_to_fs(i));
    return out;
}

std::string casefold(std::string_view text) {
    // Plain ASCII, the common case for file names, folds to lower case alone.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string folded(text);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return folded;
    }
    // Bad bytes become U+FFFD first, so ICU only sees valid UTF-8.
    std::string valid = decode_utf8(text, ErrorMode::replace);
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
    // When ICU cannot open a case map, the text is returned unfolded.
    if (U_FAILURE(status)) return valid;
    auto apply = [&](auto fn, const std::string& in) {
        // Three times the input length plus a little covers most results in one pass; on overflow
        // ICU has reported the needed length n, and the call is repeated with exactly that room.
        std::string out(in.size() * 3 + 4, '\0');
        UErrorCode st = U_ZERO_ERROR;
        int32_t n = fn(map, out.data(), static_cast<int32_t>(out.size()), in.data(),
                       static_cast<int32_t>(in.size()), &st);
        if (st == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<size_t>(n), '\0');
            st = U_ZERO_ERROR;
            n = fn(map, out.data(), n, in.data(), static_cast<int32_t>(in.size()), &st);
        }
        if (U_FAILURE(st)) return in;
        out.resize(static_cast<size_t>(n));
        return out;
    };
    // Upper case first, then lower, so that German ß becomes SS and then ss, and compares equal to
    // ss.
    std::string result = apply(ucasemap_utf8ToLower, apply(ucasemap_utf8ToUpper, valid));
    ucasemap_close(map);
    return result;
}

std::string quote_escaped(std::string_view text) {
    std::string out = "'";
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up are kept when they start valid UTF-8 and shown as \xNN otherwise.
        if (c >= 0x80) {
            size_t n = valid_sequence_length(text, i);
            if (n > 0) {
                out.append(text.substr(i, n));
                i += n;
            } else {
                out += fmt::format("\\x{:02x}", c);
                ++i;
            }
            continue;
        }
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Other control characters and DEL appear as \xNN: a, quote, b and byte 0x01 give
                // 'a\'b\x01'.
                if (c < 0x20 || c == 0x7f)
                    out += fmt::format("\\x{:02x}", c);
                else
                    out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "'";
}

}  // namespace veltmark
