/*
 * Reads and builds the little-endian reparse buffer byte by byte: small helpers assemble 16- and
 * 32-bit fields, reparse_print_name picks where the path buffer starts from the tag and
 * bounds-checks the print name, and junction_reparse_data writes a mount-point buffer field by
 * field. Name offsets count from the path buffer, not from the start of the data.
 */
#include "platform/reparse_data.h"

namespace veltmark::platform {

namespace {

// Header: ReparseTag (4), ReparseDataLength (2), Reserved (2), then the name
// fields: SubstituteNameOffset, SubstituteNameLength, PrintNameOffset,
// PrintNameLength (2 each). A symbolic link has Flags (4) before its path buffer.
constexpr std::size_t kPrintNameOffsetField = 12;
constexpr std::size_t kPrintNameLengthField = 14;
constexpr std::size_t kMountPointPathBuffer = 16;
constexpr std::size_t kSymlinkPathBuffer = 20;

// Bytes 0x34 0x12 give 0x1234; callers check first that at + 1 lies inside data.
std::uint32_t read_u16(std::span<const std::uint8_t> data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8;
}

std::uint32_t read_u32(std::span<const std::uint8_t> data, std::size_t at) {
    return read_u16(data, at) | read_u16(data, at + 2) << 16;
}

void write_u16(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void write_text(std::vector<std::uint8_t>& out, const std::u16string& text) {
    for (char16_t unit : text) write_u16(out, unit);
    write_u16(out, 0);
}

}  // namespace

std::u16string reparse_print_name(std::span<const std::uint8_t> data) {
    if (data.size() < 4) throw ReparseDataError("reparse data shorter than its tag");
    const std::uint32_t tag = read_u32(data, 0);
    std::size_t path_buffer = 0;
    if (tag == REPARSE_TAG_SYMLINK)
        path_buffer = kSymlinkPathBuffer;
    else if (tag == REPARSE_TAG_MOUNT_POINT)
        path_buffer = kMountPointPathBuffer;
    else
        throw NotALinkError();
    // Both header sizes reach past byte 15, so this also covers the name fields at 12 and 14.
    if (data.size() < path_buffer) throw ReparseDataError("reparse data shorter than its header");

    const std::size_t offset = read_u16(data, kPrintNameOffsetField);
    const std::size_t length = read_u16(data, kPrintNameLengthField);
    // A mount point with PrintNameOffset 10 has its print name from byte 26; both fields are at
    // most 0xFFFF, so the sum cannot overflow.
    const std::size_t begin = path_buffer + offset;
    if (begin + length > data.size())
        throw ReparseDataError("print name lies outside the reparse data");

    std::u16string name;
    // length / 2 code units; an odd last byte belongs to no unit.
    for (std::size_t at = begin; at + 2 <= begin + length; at += 2) {
        const auto unit = static_cast<char16_t>(read_u16(data, at));
        if (unit == u'\0') break;
        name.push_back(unit);
    }
    return name;
}

std::vector<std::uint8_t> junction_reparse_data(const std::u16string& target) {
    const std::u16string print = target.starts_with(u"\\\\?\\") ? target.substr(4) : target;
    const std::u16string substitute = u"\\??\\" + print;
    // Both names with their NULs, behind the four name fields.
    const std::size_t names = (substitute.size() + 1 + print.size() + 1) * 2;
    // ReparseDataLength counts what follows the 8-byte header: the name fields' 8 bytes plus the
    // names, 36 for C:\x.
    const std::size_t data_length = 8 + names;
    if (kMountPointPathBuffer + names > REPARSE_DATA_MAX_SIZE)
        throw ReparseDataError("junction target too long for reparse data");

    std::vector<std::uint8_t> out;
    out.reserve(kMountPointPathBuffer + names);
    // The 32-bit tag goes out as two halves, low first, which is its little-endian form.
    write_u16(out, REPARSE_TAG_MOUNT_POINT & 0xFFFF);
    write_u16(out, REPARSE_TAG_MOUNT_POINT >> 16);
    write_u16(out, data_length);
    write_u16(out, 0);                            // Reserved
    write_u16(out, 0);                            // SubstituteNameOffset
    write_u16(out, substitute.size() * 2);        // SubstituteNameLength, NUL left out
    write_u16(out, (substitute.size() + 1) * 2);  // PrintNameOffset
    write_u16(out, print.size() * 2);             // PrintNameLength
    write_text(out, substitute);
    write_text(out, print);
    return out;
}

}  // namespace veltmark::platform
