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

std::uint32_t read_u16(std::span<const std::uint8_t> data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8;
}

std::uint32_t read_u32(std::span<const std::uint8_t> data, std::size_t at) {
    return read_u16(data, at) | read_u16(data, at + 2) << 16;
}

}  // namespace

std::u16string reparse_print_name(std::span<const std::uint8_t> data) {
    if (data.size() < 4) throw ReparseDataError("reparse data shorter than its tag");
    const std::uint32_t tag = read_u32(data, 0);
    std::size_t path_buffer = 0;
    if (tag == IO_REPARSE_TAG_SYMLINK)
        path_buffer = kSymlinkPathBuffer;
    else if (tag == IO_REPARSE_TAG_MOUNT_POINT)
        path_buffer = kMountPointPathBuffer;
    else
        throw NotALinkError();
    if (data.size() < path_buffer) throw ReparseDataError("reparse data shorter than its header");

    const std::size_t offset = read_u16(data, kPrintNameOffsetField);
    const std::size_t length = read_u16(data, kPrintNameLengthField);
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

}  // namespace veltmark::platform
