#pragma once
// The reparse data that the file system keeps for a junction or a symbolic
// link (the little-endian REPARSE_DATA_BUFFER), read as plain bytes so that it
// can be taken apart on any system.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/junction.h"

namespace veltmark::platform {

// Windows' IO_REPARSE_TAG_SYMLINK and IO_REPARSE_TAG_MOUNT_POINT (renamed: the
// system's headers make those names macros).
inline constexpr std::uint32_t REPARSE_TAG_SYMLINK = 0xA000000C;
inline constexpr std::uint32_t REPARSE_TAG_MOUNT_POINT = 0xA0000003;
// The largest reparse data the file system hands out.
inline constexpr std::size_t REPARSE_DATA_MAX_SIZE = 16 * 1024;

// The data is cut short or names a place outside itself.
class ReparseDataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The print name (the link's target as shown to people) of a symbolic link or
// junction, in UTF-16 code units, cut at the first NUL. Throws NotALinkError
// for any other tag and ReparseDataError for data too short for what its
// fields announce.
std::u16string reparse_print_name(std::span<const std::uint8_t> data);

// The reparse data that makes a directory a junction to the absolute target
// (C:\Mods\@ace; a \\?\ prefix is dropped): the substitute name is the
// target behind \??\, the print name the target itself, each followed by a
// NUL. Throws ReparseDataError when the names do not fit the largest data.
std::vector<std::uint8_t> junction_reparse_data(const std::u16string& target);

}  // namespace veltmark::platform
