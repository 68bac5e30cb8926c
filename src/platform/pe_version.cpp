/*
 * Reads a Windows executable's file version straight from its bytes by walking the PE headers to
 * the resource directory, then down its type, name and language levels to the version resource,
 * and checking the fixed file info found there. PieceReader bounds every read by the file's size.
 * PeFile maps image addresses to file offsets through the section table, which resource_rva fills,
 * so resource_rva must run before offset_of or read_rva. Any short or malformed structure yields
 * nothing rather than an error.
 */
#include "platform/pe_version.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace veltmark::platform {

namespace {

constexpr std::uint32_t RT_VERSION = 16;
constexpr std::uint32_t FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD;
// Set in a directory entry's target when it names a subdirectory, clear when it names a data
// entry; either way the target is an offset from the resource root.
constexpr std::uint32_t HIGH_BIT = 0x80000000;

// Little-endian, as every PE field is; the bytes read must lie within b.
std::uint16_t u16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t u32(const std::string& b, std::size_t at) {
    return u16(b, at) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

// Reads pieces of the file, refusing any that would reach past its end.
class PieceReader {
  public:
    // If the size cannot be read the stream is closed, which makes holds, and so every read, fail.
    explicit PieceReader(const std::filesystem::path& path) : in_(path, std::ios::binary) {
        std::error_code ec;
        size_ = std::filesystem::file_size(path, ec);
        if (ec) in_.close();
    }

    bool holds(std::uint64_t offset, std::uint64_t length) const {
        // Comparing length with size_ - offset only after offset <= size_ keeps any sum from
        // overflowing: for a 100-byte file, offset 90 with length 20 fails because 20 > 10.
        return in_.is_open() && offset <= size_ && length <= size_ - offset;
    }

    std::optional<std::string> read(std::uint64_t offset, std::uint64_t length) {
        if (!holds(offset, length)) return std::nullopt;
        std::string out(static_cast<std::size_t>(length), '\0');
        // Clears the eof or fail state an earlier read may have left, which would otherwise make
        // the seek and read fail too.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(out.data(), static_cast<std::streamsize>(length));
        // A short read, as from a file that shrank after its size was taken, gives nothing.
        if (!in_) return std::nullopt;
        return out;
    }

  private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

struct Section {
    std::uint32_t virtual_address;
    std::uint32_t raw_size;
    std::uint32_t raw_offset;
};

class PeFile {
  public:
    explicit PeFile(const std::filesystem::path& path) : file_(path) {}

    // Finds the resource directory and the section table.
    std::optional<std::uint32_t> resource_rva() {
        // The DOS header is 64 bytes, and its last four hold the PE header's file offset.
        auto dos = file_.read(0, 64);
        if (!dos || dos->compare(0, 2, "MZ") != 0) return std::nullopt;
        std::uint64_t pe = u32(*dos, 0x3C);
        auto header = file_.read(pe, 24);
        // The 24 bytes are the signature and the COFF header, with the section count at 6 and the
        // optional header's size at 20.
        if (!header || header->compare(0, 4, std::string("PE\0\0", 4)) != 0) return std::nullopt;
        std::uint16_t section_count = u16(*header, 6);
        std::uint16_t optional_size = u16(*header, 20);

        auto optional = file_.read(pe + 24, optional_size);
        if (!optional || optional_size < 2) return std::nullopt;
        std::size_t count_at;
        // The magic selects the layout: the count of data directories sits at 92 in PE32 and at
        // 108 in PE32+.
        switch (u16(*optional, 0)) {
            case 0x10b:
                count_at = 92;
                break;  // PE32
            case 0x20b:
                count_at = 108;
                break;  // PE32+
            default:
                return std::nullopt;
        }
        constexpr std::size_t RESOURCE_DIRECTORY = 2;
        // Data directories of 8 bytes follow the count, and the resource one is third. For PE32:
        // 92 + 4 + 2 * 8 = 112, so the optional header must reach 120 bytes and the count must
        // exceed 2.
        std::size_t entry_at = count_at + 4 + RESOURCE_DIRECTORY * 8;
        if (optional_size < entry_at + 8 || u32(*optional, count_at) <= RESOURCE_DIRECTORY)
            return std::nullopt;
        std::uint32_t rva = u32(*optional, entry_at);
        // A zero address means the image has no resources.
        if (rva == 0) return std::nullopt;

        // The section table follows the optional header at 40 bytes per section, with virtual
        // address at 12, raw size at 16 and raw offset at 20.
        auto table = file_.read(pe + 24 + optional_size, std::uint64_t{section_count} * 40);
        if (!table) return std::nullopt;
        for (std::size_t i = 0; i < section_count; ++i) {
            std::size_t at = i * 40;
            sections_.push_back({u32(*table, at + 12), u32(*table, at + 16), u32(*table, at + 20)});
        }
        return rva;
    }

    // Where length bytes at an address of the loaded image lie in the file,
    // when one section holds them all and the file is long enough.
    std::optional<std::uint64_t> offset_of(std::uint64_t rva, std::uint64_t length) const {
        for (const auto& s : sections_) {
            // Example: a section at 0x1000 with 0x200 raw bytes at offset 0x400 maps 16 bytes at
            // 0x1010 to offset 0x410. It refuses 16 bytes at 0x11F8, which cross its raw end.
            if (rva < s.virtual_address) continue;
            std::uint64_t into = rva - s.virtual_address;
            if (into >= s.raw_size || length > s.raw_size - into) continue;
            std::uint64_t offset = std::uint64_t{s.raw_offset} + into;
            if (file_.holds(offset, length)) return offset;
        }
        return std::nullopt;
    }

    std::optional<std::string> read_rva(std::uint64_t rva, std::uint64_t length) {
        auto offset = offset_of(rva, length);
        if (!offset) return std::nullopt;
        return file_.read(*offset, length);
    }

  private:
    PieceReader file_;
    std::vector<Section> sections_;
};

struct DirectoryEntry {
    std::uint32_t name;
    std::uint32_t target;
};

// The entries of the resource directory at that address: named ones first, then numbered.
std::optional<std::vector<DirectoryEntry>> directory(PeFile& pe, std::uint64_t rva,
                                                     bool numbered_only) {
    // The 16-byte header's last two 16-bit fields count the named and the numbered entries, and
    // 8-byte entries follow it.
    auto header = pe.read_rva(rva, 16);
    if (!header) return std::nullopt;
    std::uint32_t named = u16(*header, 12);
    std::uint32_t numbered = u16(*header, 14);
    auto raw = pe.read_rva(rva + 16, std::uint64_t{named + numbered} * 8);
    if (!raw) return std::nullopt;
    std::vector<DirectoryEntry> out;
    // Named entries come first, so starting at index named skips them.
    for (std::uint32_t i = numbered_only ? named : 0; i < named + numbered; ++i)
        out.push_back({u32(*raw, i * 8), u32(*raw, i * 8 + 4)});
    return out;
}

std::optional<FileVersion> read_version(const std::filesystem::path& path) {
    PeFile pe(path);
    auto root = pe.resource_rva();
    if (!root) return std::nullopt;

    // Type, then name, then language: the version resource's first name and first language.
    auto types = directory(pe, *root, true);
    if (!types) return std::nullopt;
    std::optional<std::uint32_t> names_at;
    // The loop keeps the last matching entry, and an entry that points at data rather than a
    // subdirectory is passed over.
    for (const auto& e : *types)
        if (e.name == RT_VERSION && (e.target & HIGH_BIT)) names_at = e.target & ~HIGH_BIT;
    if (!names_at) return std::nullopt;
    auto names = directory(pe, *root + *names_at, false);
    // Only the first name and the first language are taken: the name must lead to a further
    // directory, the language to a data entry.
    if (!names || names->empty() || !(names->front().target & HIGH_BIT)) return std::nullopt;
    auto languages = directory(pe, *root + (names->front().target & ~HIGH_BIT), false);
    if (!languages || languages->empty() || (languages->front().target & HIGH_BIT))
        return std::nullopt;
    // The data entry gives the resource's image address and size; unlike the directory targets,
    // that address is not relative to the root.
    auto data_entry = pe.read_rva(*root + languages->front().target, 16);
    if (!data_entry) return std::nullopt;
    std::uint32_t data_rva = u32(*data_entry, 0);
    std::uint32_t data_size = u32(*data_entry, 4);

    // VS_VERSIONINFO: length, value length, type, the key, padding, then VS_FIXEDFILEINFO.
    constexpr std::size_t FIXED_AT = 40;
    constexpr std::size_t FIXED_SIZE = 52;
    // The whole resource must map into one section, though only its first 92 bytes are read.
    if (data_size < FIXED_AT + FIXED_SIZE || !pe.offset_of(data_rva, data_size))
        return std::nullopt;
    auto info = pe.read_rva(data_rva, FIXED_AT + FIXED_SIZE);
    // The block's own length must cover the key and the fixed info, and its value length the
    // 52-byte fixed info.
    if (!info || u16(*info, 0) < FIXED_AT + FIXED_SIZE || u16(*info, 2) < FIXED_SIZE)
        return std::nullopt;
    const std::string key = "VS_VERSION_INFO";
    // The key is UTF-16 from offset 6: 15 characters and a terminating zero end at 38, padded to
    // 40.
    for (std::size_t i = 0; i <= key.size(); ++i) {
        char16_t want = i < key.size() ? static_cast<char16_t>(key[i]) : u'\0';
        if (u16(*info, 6 + i * 2) != want) return std::nullopt;
    }
    // The fixed info opens with its signature; the file version's high and low doublewords lie 8
    // and 12 bytes in.
    if (u32(*info, FIXED_AT) != FIXED_FILE_INFO_SIGNATURE) return std::nullopt;
    std::uint32_t ms = u32(*info, FIXED_AT + 8);
    std::uint32_t ls = u32(*info, FIXED_AT + 12);
    auto high = [](std::uint32_t v) { return static_cast<std::uint16_t>(v >> 16); };
    auto low = [](std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); };
    // Example: ms 0x00020005 and ls 0x00010000 give 2.5.1.0.
    return FileVersion{high(ms), low(ms), high(ls), low(ls)};
}

}  // namespace

std::optional<FileVersion> pe_file_version(const std::string& path) {
    // The path is UTF-8 whatever the system's own narrow encoding.
    const std::u8string utf8(path.begin(), path.end());
    return read_version(std::filesystem::path(utf8));
}

}  // namespace veltmark::platform
