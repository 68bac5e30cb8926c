#include "utils/exe_version_checker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Little-endian writes into a growing byte string.
struct Bytes {
    std::string data;
    void put16(std::size_t at, std::uint32_t v) {
        // Growing with resize fills the gap with zero bytes, so unwritten fields and padding read
        // as 0.
        if (data.size() < at + 2) data.resize(at + 2);
        data[at] = static_cast<char>(v & 0xFF);
        data[at + 1] = static_cast<char>(v >> 8 & 0xFF);
    }
    void put32(std::size_t at, std::uint32_t v) {
        // Low half first, which keeps the whole value little-endian: put32(0, 0x00010062) gives
        // the bytes 62 00 01 00.
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    }
    std::size_t append(const std::string& bytes) {
        // Returns the offset at which bytes begin, for use as a directory or name offset.
        std::size_t at = data.size();
        data += bytes;
        return at;
    }
};

struct PeShape {
    bool pe32plus = false;
    bool resources = true;
    bool version_resource = true;
    WinVersion version{1, 98, 150, 7};
};

// Where the builder put the fields that the corruption cases change.
struct PeLayout {
    // The offsets below are counted from the start of image, not from the resource section.
    std::string image;
    std::size_t optional_header = 0;
    std::size_t rsrc_section_header = 0;
    std::size_t version_type_entry = 0;
    std::size_t version_language_entry = 0;
    std::size_t version_data_entry = 0;
    std::size_t version_block = 0;
};

// The resource section is mapped at this RVA and stored at this file offset, so an address
// RSRC_RVA + n lies at file offset RSRC_FILE_OFFSET + n.
constexpr std::uint32_t RSRC_RVA = 0x2000;
constexpr std::size_t RSRC_FILE_OFFSET = 0x400;

// VS_VERSIONINFO with only its fixed file information.
std::string version_block(WinVersion v) {
    Bytes b;
    // Total length 92: 6 header bytes, 32 for the UTF-16 key with its terminator, and 2 of padding
    // up to 40, then 52 bytes of fixed information in 13 32-bit words. 52 is also the value length
    // at offset 2, and the 0 at offset 4 is the type.
    b.put16(0, 92);
    b.put16(2, 52);
    b.put16(4, 0);
    std::string key = "VS_VERSION_INFO";
    // Each key character becomes a 16-bit unit; i == key.size() writes the terminating zero.
    for (std::size_t i = 0; i <= key.size(); ++i) b.put16(6 + i * 2, i < key.size() ? key[i] : 0);
    const std::uint32_t fixed[] = {0xFEEF04BD,
                                   0x00010000,
                                   std::uint32_t{v.major} << 16 | v.minor,
                                   std::uint32_t{v.third} << 16 | v.fourth,
                                   std::uint32_t{v.major} << 16 | v.minor,
                                   std::uint32_t{v.third} << 16 | v.fourth,
                                   0x3F,
                                   0,
                                   0x40004,
                                   1,
                                   0,
                                   0,
                                   0};
    // The fixed information starts at 40, the offset that the "wrong signature" damage case
    // overwrites.
    for (std::size_t i = 0; i < 13; ++i) b.put32(40 + i * 4, fixed[i]);
    return b.data;
}

// Appends a name directory, a language directory, a data entry and the block;
// gives their offsets in the resource section.
struct Subtree {
    std::size_t names, language_entry, data_entry, block;
};
Subtree add_subtree(Bytes& rsrc, const std::string& block) {
    Subtree t;
    t.names = rsrc.data.size();
    // A directory is a 16-byte header with its 16-bit count of ID entries at 14, followed by
    // 8-byte entries; here there is one entry, with ID 1.
    rsrc.put16(t.names + 14, 1);
    rsrc.put32(t.names + 16, 1);
    // High bit set: the entry points to another directory, the language one, which starts right
    // after this 24-byte directory.
    rsrc.put32(t.names + 20, 0x80000000u | static_cast<std::uint32_t>(t.names + 24));
    std::size_t languages = t.names + 24;
    rsrc.put16(languages + 14, 1);
    t.language_entry = languages + 16;
    rsrc.put32(t.language_entry, 0x409);
    // High bit clear: this offset leads to a data entry, not to a directory.
    rsrc.put32(t.language_entry + 4, static_cast<std::uint32_t>(languages + 24));
    t.data_entry = languages + 24;
    t.block = t.data_entry + 16;
    // The data entry gives the block's RVA, which is RSRC_RVA plus its offset in the section,
    // followed by the block's size.
    rsrc.put32(t.data_entry, RSRC_RVA + static_cast<std::uint32_t>(t.block));
    rsrc.put32(t.data_entry + 4, static_cast<std::uint32_t>(block.size()));
    // Writing the last field extends the data entry to its full 16 bytes, so the block appended
    // next starts at t.block.
    rsrc.put32(t.data_entry + 12, 0);
    rsrc.append(block);
    return t;
}

// A minimal PE file: headers, a code section and a resource section whose
// version block ends the file. Other resource types hold a decoy version.
PeLayout build_pe(const PeShape& shape) {
    PeLayout out;
    Bytes f;
    f.append("MZ");
    // Offset 0x3C points to the PE header at 0x80. The file header follows the four-byte signature
    // at 0x84, with the section count at 0x86 and the optional header size at 0x94.
    f.put32(0x3C, 0x80);
    f.put32(0x80, 0x00004550);  // "PE\0\0"
    f.put16(0x84, shape.pe32plus ? 0x8664 : 0x14C);
    f.put16(0x86, shape.resources ? 2 : 1);
    // Optional header at 0x98 = 0x80 + 4 + 20.
    std::size_t opt = out.optional_header = 0x98;
    // Data directories begin 96 bytes into a PE32 optional header and 112 bytes into a PE32+ one;
    // 16 directories of 8 bytes follow.
    std::size_t dirs = shape.pe32plus ? 112 : 96;
    std::size_t opt_size = dirs + 16 * 8;
    f.put16(0x94, static_cast<std::uint32_t>(opt_size));
    f.put16(0x96, 0x0102);
    // 0x10B or 0x20B selects the PE32 or the PE32+ layout.
    f.put16(opt, shape.pe32plus ? 0x20B : 0x10B);
    f.put32(opt + dirs - 4, 16);  // number of data directories
    // A zero in the last directory's size grows the image to cover all 16 directories.
    f.put32(opt + dirs + 15 * 8 + 4, 0);

    Bytes rsrc;
    if (shape.resources) {
        // Root: one named type, then RT_ICON, RT_VERSION and RT_MANIFEST by number.
        const std::uint32_t types[] = {3, 16, 24};
        std::size_t count = shape.version_resource ? 3 : 2;
        // Root header: one named entry (count at 12) and count ID entries (count at 14), two of
        // them when there is no version type.
        rsrc.put16(12, 1);
        rsrc.put16(14, static_cast<std::uint32_t>(count));
        std::size_t entries = 16;
        std::size_t end_of_root = entries + (1 + count) * 8;
        // Reserves the root's entries so that the subtrees appended next come after them.
        rsrc.put32(end_of_root, 0);  // room for the root
        // Built first so that the named entry and types 3 and 24 can all point at it.
        Subtree decoy = add_subtree(rsrc, version_block({9, 9, 9, 9}));
        std::size_t name = rsrc.append(std::string("\x04\0D\0E\0C\0O\0Y\0", 10));
        rsrc.put32(entries, 0x80000000u | static_cast<std::uint32_t>(name));
        rsrc.put32(entries + 4, 0x80000000u | static_cast<std::uint32_t>(decoy.names));
        std::size_t at = entries + 8;
        for (std::uint32_t type : types) {
            if (type == 16 && !shape.version_resource) continue;
            rsrc.put32(at, type);
            rsrc.put32(at + 4, 0x80000000u | static_cast<std::uint32_t>(decoy.names));
            // Recorded as a file offset: the section offset plus RSRC_FILE_OFFSET.
            if (type == 16) out.version_type_entry = RSRC_FILE_OFFSET + at;
            at += 8;
        }
        if (shape.version_resource) {
            Subtree v = add_subtree(rsrc, version_block(shape.version));
            // Repoints the type 16 entry from the decoy to the real subtree.
            rsrc.put32(out.version_type_entry - RSRC_FILE_OFFSET + 4,
                       0x80000000u | static_cast<std::uint32_t>(v.names));
            out.version_language_entry = RSRC_FILE_OFFSET + v.language_entry;
            out.version_data_entry = RSRC_FILE_OFFSET + v.data_entry;
            out.version_block = RSRC_FILE_OFFSET + v.block;
        }
        // Data directory 2 gives the resource RVA and size.
        f.put32(opt + dirs + 2 * 8, RSRC_RVA);
        f.put32(opt + dirs + 2 * 8 + 4, static_cast<std::uint32_t>(rsrc.data.size()));
    }

    // Section headers follow the optional header, 40 bytes each.
    std::size_t sections = opt + opt_size;
    auto section = [&](std::size_t at, const char* name, std::uint32_t rva, std::size_t size,
                       std::size_t offset) {
        // The last field is written first, which extends data to the full 40-byte header so that
        // replace can write the name into it.
        f.put32(at + 36, 0);
        f.data.replace(at, std::strlen(name), name);
        f.put32(at + 8, static_cast<std::uint32_t>(size));
        f.put32(at + 12, rva);
        f.put32(at + 16, static_cast<std::uint32_t>(size));
        f.put32(at + 20, static_cast<std::uint32_t>(offset));
    };
    section(sections, ".text", 0x1000, 0x200, 0x200);
    // Headers end at most at 0x1D8 (0x1C8 for PE32 with two sections). Zero padding then places
    // the 0x200 bytes of code at 0x200 and the resource data at 0x400, matching RSRC_FILE_OFFSET.
    f.data.resize(0x200, '\0');
    f.data.append(0x200, '\xC3');
    if (shape.resources) {
        out.rsrc_section_header = sections + 40;
        section(out.rsrc_section_header, ".rsrc", RSRC_RVA, rsrc.data.size(), RSRC_FILE_OFFSET);
        f.data += rsrc.data;
    }
    out.image = f.data;
    return out;
}

std::optional<WinVersion> version_of(const TempDir& dir, const std::string& bytes) {
    test::write_file(dir / "app.exe", bytes);
    return get_version((dir / "app.exe").string());
}

TEST(GetVersion, ReadsTheFixedFileVersion) {
    TempDir dir;
    struct Case {
        PeShape shape;
        std::optional<WinVersion> expected;
    };
    // 65535 in major and third checks that each part keeps all 16 bits.
    const Case cases[] = {
        {{false, true, true, {1, 98, 150, 7}}, WinVersion{1, 98, 150, 7}},
        {{true, true, true, {1, 98, 150, 7}}, WinVersion{1, 98, 150, 7}},
        {{true, true, true, {65535, 0, 65534, 1}}, WinVersion{65535, 0, 65534, 1}},
        {{false, false, false, {}}, std::nullopt},  // no resource section
        {{true, true, false, {}}, std::nullopt},    // resources, but no version among them
    };
    for (const auto& c : cases) {
        auto got = version_of(dir, build_pe(c.shape).image);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << "pe32+ " << c.shape.pe32plus;
        if (got) {
            EXPECT_EQ(got->major, c.expected->major);
            EXPECT_EQ(got->minor, c.expected->minor);
            EXPECT_EQ(got->third, c.expected->third);
            EXPECT_EQ(got->fourth, c.expected->fourth);
        }
    }
}

TEST(GetVersion, EveryTruncationGivesNothing) {
    TempDir dir;
    fs::path file = dir / "app.exe";
    for (bool plus : {false, true}) {
        std::string image = build_pe({plus, true, true, {1, 98, 150, 7}}).image;
        test::write_file(file, image);
        ASSERT_EQ(get_version(file.string()), (WinVersion{1, 98, 150, 7}));
        // Covers every shorter length, from one byte short down to empty; since the version block
        // ends the file, each cut leaves some needed structure incomplete.
        for (std::size_t size = image.size(); size-- > 0;) {
            ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(size)), 0);
            ASSERT_EQ(get_version(file.string()), std::nullopt) << size;
        }
    }
}

TEST(GetVersion, DamagedStructuresGiveNothing) {
    TempDir dir;
    const PeLayout pe = build_pe({});
    ASSERT_EQ(version_of(dir, pe.image), (WinVersion{1, 98, 150, 7}));
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        int width;
    };
    // Offset of data directory 2 in the default PE32 layout, whose directories begin 96 bytes into
    // the optional header.
    const std::size_t rsrc_dir = pe.optional_header + 96 + 2 * 8;
    // XOR 0x0101 changes both bytes of the MZ. Setting 2 data directories leaves out directory 2,
    // and a size of 40 ends the data before the fixed information.
    const Damage cases[] = {
        {"no MZ", 0, 0x5A4D ^ 0x0101, 2},
        {"PE header past the end", 0x3C, 0xFFFFFFF0, 4},
        {"no PE signature", 0x80, 0x00004551, 4},
        {"unknown optional header", pe.optional_header, 0x107, 2},
        {"optional header past the end", 0x94, 0xFFFF, 2},
        {"section table past the end", 0x86, 0xFFFF, 2},
        {"too few data directories", pe.optional_header + 92, 2, 4},
        {"resources in no section", rsrc_dir, 0x9000, 4},
        {"section data past the end", pe.rsrc_section_header + 20, 0xFFFFFF00, 4},
        {"version directory outside", pe.version_type_entry + 4, 0xFFFFFFF0, 4},
        {"version is no directory", pe.version_type_entry + 4, 0x40, 4},
        {"language is a directory", pe.version_language_entry + 4, 0x80000000, 4},
        {"data outside the file", pe.version_data_entry, 0x7FFFFFF0, 4},
        {"data size past the end", pe.version_data_entry + 4, 0xFFFFFFFF, 4},
        {"data too small", pe.version_data_entry + 4, 40, 4},
        {"no fixed information", pe.version_block + 2, 0, 2},
        {"wrong key", pe.version_block + 6, 'W', 2},
        {"wrong signature", pe.version_block + 40, 0xFEEF04BE, 4},
    };
    for (const auto& c : cases) {
        // Each case damages a fresh copy of the image, so only one field differs from a valid
        // file.
        Bytes damaged{pe.image};
        if (c.width == 2)
            damaged.put16(c.at, c.value);
        else
            damaged.put32(c.at, c.value);
        EXPECT_EQ(version_of(dir, damaged.data), std::nullopt) << c.what;
    }
}

TEST(GetVersion, OtherFilesGiveNothing) {
    TempDir dir;
    EXPECT_EQ(get_version((dir / "missing.exe").string()), std::nullopt);
    EXPECT_EQ(get_version(dir.str()), std::nullopt);
    EXPECT_EQ(version_of(dir, std::string(4096, '\xAB')), std::nullopt);
    EXPECT_EQ(version_of(dir, "MZ" + std::string(200, '\0')), std::nullopt);
    EXPECT_EQ(get_version("/bin/sh"), std::nullopt);  // an ELF file
}

TEST(GetVersion, HugeFileIsNotReadWhole) {
    TempDir dir;
    test::write_file(dir / "big.exe", build_pe({}).image);
    // Sparse: 6 GiB on paper, a few blocks on disk.
    ASSERT_EQ(::truncate((dir / "big.exe").c_str(), 6LL << 30), 0);
    // The added bytes lie past the resource section, so every offset the reader follows is
    // unchanged.
    EXPECT_EQ(get_version((dir / "big.exe").string()), (WinVersion{1, 98, 150, 7}));
}

}  // namespace
}  // namespace veltmark
