/*
 * Builds the image in two parts: a 0x200-byte header holding the MZ stub, PE signature, optional
 * header and one section header, and then the resource section appended at file offset 0x200,
 * which is mapped at 0x1000. The resource part is built first because its size goes into the data
 * directory and the section header. Both helpers write little-endian and grow the string when the
 * offset is past its end.
 */
#pragma once
// The smallest PE32+ image whose version resource holds a given file version:
// one ".rsrc" section with one version resource of one name and language.
#include <cstdint>
#include <string>

namespace veltmark::test {

inline std::string pe_with_version(std::uint16_t major, std::uint16_t minor,
                                   std::uint16_t third = 0, std::uint16_t fourth = 0) {
    std::string f(0x200, '\0');
    const auto put16 = [](std::string& b, size_t at, std::uint32_t v) {
        if (b.size() < at + 2) b.resize(at + 2);
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
    };
    const auto put32 = [&](std::string& b, size_t at, std::uint32_t v) {
        put16(b, at, v & 0xFFFF);
        put16(b, at + 2, v >> 16);
    };
    constexpr std::uint32_t RSRC_RVA = 0x1000;
    constexpr size_t PE = 0x40, OPTIONAL = PE + 24, OPTIONAL_SIZE = 112 + 16 * 8;
    // 0x40 + 24 + 240 = 0x148, so the section header follows the 240-byte optional header.
    constexpr size_t SECTION = OPTIONAL + OPTIONAL_SIZE;

    // Resource section: type 16 -> name 1 -> language 0x409 -> data entry -> block.
    std::string r;
    // Three 16-byte directories at 0, 24 and 48 each hold one 8-byte entry at +16. A set high bit
    // in an entry's offset marks a further directory, and the last entry points at the data entry
    // at 72.
    put16(r, 14, 1);
    put32(r, 16, 16);
    put32(r, 20, 0x80000000u | 24);
    put16(r, 24 + 14, 1);
    put32(r, 40, 1);
    put32(r, 44, 0x80000000u | 48);
    put16(r, 48 + 14, 1);
    put32(r, 64, 0x409);
    put32(r, 68, 72);
    put32(r, 72, RSRC_RVA + 88);
    put32(r, 76, 92);
    std::string block;
    // The block is 92 bytes: 6 header bytes, the key's 16 UTF-16 units with terminator (to 38), 2
    // padding bytes, then 13 words of fixed information at 40.
    put16(block, 0, 92);
    put16(block, 2, 52);
    const std::string key = "VS_VERSION_INFO";
    for (size_t i = 0; i <= key.size(); ++i) put16(block, 6 + i * 2, i < key.size() ? key[i] : 0);
    const std::uint32_t fixed[] = {0xFEEF04BD,
                                   0x00010000,
                                   std::uint32_t{major} << 16 | minor,
                                   std::uint32_t{third} << 16 | fourth,
                                   std::uint32_t{major} << 16 | minor,
                                   std::uint32_t{third} << 16 | fourth,
                                   0x3F,
                                   0,
                                   0x40004,
                                   1,
                                   0,
                                   0,
                                   0};
    for (size_t i = 0; i < 13; ++i) put32(block, 40 + i * 4, fixed[i]);
    r.resize(88);
    r += block;

    f.replace(0, 2, "MZ");
    put32(f, 0x3C, PE);
    put32(f, PE, 0x00004550);  // "PE\0\0"
    put16(f, PE + 4, 0x8664);
    put16(f, PE + 6, 1);
    put16(f, PE + 20, OPTIONAL_SIZE);
    put16(f, OPTIONAL, 0x20B);
    put32(f, OPTIONAL + 108, 16);  // data directories
    put32(f, OPTIONAL + 112 + 2 * 8, RSRC_RVA);
    put32(f, OPTIONAL + 112 + 2 * 8 + 4, static_cast<std::uint32_t>(r.size()));
    f.replace(SECTION, 5, ".rsrc");
    put32(f, SECTION + 8, static_cast<std::uint32_t>(r.size()));
    put32(f, SECTION + 12, RSRC_RVA);
    put32(f, SECTION + 16, static_cast<std::uint32_t>(r.size()));
    put32(f, SECTION + 20, 0x200);
    f.resize(0x200);
    return f + r;
}

}  // namespace veltmark::test
