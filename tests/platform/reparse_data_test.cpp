#include "platform/reparse_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace veltmark::platform {
namespace {

// Reparse data as the file system hands it out, built field by field.
class Buffer {
  public:
    Buffer& u16(std::uint32_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    Buffer& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Buffer& text(const std::u16string& s) {
        for (char16_t c : s) u16(c);
        return *this;
    }
    std::vector<std::uint8_t> bytes;
};

// Header and name fields; substitute name first, print name behind it.
Buffer link_data(std::uint32_t tag, const std::u16string& substitute, const std::u16string& print,
                 std::uint32_t print_length_bytes) {
    const auto sub_bytes = static_cast<std::uint32_t>(substitute.size() * 2);
    const bool symlink = tag == REPARSE_TAG_SYMLINK;
    Buffer b;
    b.u32(tag).u16(0).u16(0);  // ReparseDataLength is not looked at
    b.u16(0).u16(sub_bytes).u16(sub_bytes).u16(print_length_bytes);
    if (symlink) b.u32(1);  // Flags: relative
    return b.text(substitute).text(print);
}

TEST(ReparseData, PrintNameOfSymbolicLinksAndJunctions) {
    const std::u16string print = u"C:\\Mods\\@ACE (copy) & ^x";
    const auto print_bytes = static_cast<std::uint32_t>(print.size() * 2);
    for (std::uint32_t tag : {REPARSE_TAG_SYMLINK, REPARSE_TAG_MOUNT_POINT}) {
        Buffer b = link_data(tag, u"\\??\\C:\\Mods\\@ACE (copy) & ^x", print, print_bytes);
        EXPECT_EQ(reparse_print_name(b.bytes), print) << std::hex << tag;
        // The file system reads into a buffer of the largest size: trailing room is ignored.
        b.bytes.resize(REPARSE_DATA_MAX_SIZE, 0xAB);
        EXPECT_EQ(reparse_print_name(b.bytes), print) << std::hex << tag;
    }
}

TEST(ReparseData, PrintNameStopsAtItsLengthOrAnEarlierNul) {
    const std::u16string print = u"D:\\target";
    // Length covers the name and its terminating NUL.
    Buffer with_nul = link_data(REPARSE_TAG_MOUNT_POINT, u"\\??\\D:\\target",
                                print + u'\0' + u"junk", static_cast<std::uint32_t>(20));
    EXPECT_EQ(reparse_print_name(with_nul.bytes), print);
    // Only the announced length is read, even when more characters follow.
    Buffer shorter = link_data(REPARSE_TAG_SYMLINK, u"x", print, 6);
    EXPECT_EQ(reparse_print_name(shorter.bytes), u"D:\\");
    Buffer empty = link_data(REPARSE_TAG_SYMLINK, u"\\??\\D:\\target", u"", 0);
    EXPECT_EQ(reparse_print_name(empty.bytes), u"");
}

TEST(ReparseData, OtherTagsAreNotLinks) {
    // A deduplicated file and a cloud placeholder carry reparse data too.
    for (std::uint32_t tag : {0x80000013u, 0x9000001Au, 0u}) {
        Buffer b = link_data(tag, u"\\??\\C:\\x", u"C:\\x", 8);
        try {
            reparse_print_name(b.bytes);
            ADD_FAILURE() << std::hex << tag;
        } catch (const NotALinkError& e) {
            EXPECT_STREQ(e.what(), "not a link");
        }
    }
}

TEST(ReparseData, DataThatPointsOutsideItselfIsRefused) {
    const std::u16string print = u"C:\\target";
    Buffer too_long = link_data(REPARSE_TAG_MOUNT_POINT, u"", print, 200);
    EXPECT_THROW(reparse_print_name(too_long.bytes), ReparseDataError);

    Buffer header_only;
    header_only.u32(REPARSE_TAG_SYMLINK).u16(0).u16(0).u16(0).u16(0);
    EXPECT_THROW(reparse_print_name(header_only.bytes), ReparseDataError);
    EXPECT_THROW(reparse_print_name(std::vector<std::uint8_t>{0x0C, 0x00}), ReparseDataError);

    // A junction's path buffer begins 4 bytes earlier than a symbolic link's.
    Buffer junction = link_data(REPARSE_TAG_MOUNT_POINT, u"", print, 18);
    junction.bytes.resize(junction.bytes.size() - 1);
    EXPECT_THROW(reparse_print_name(junction.bytes), ReparseDataError);
}

TEST(ReparseData, JunctionDataHoldsBothNamesAndReadsBack) {
    struct Case {
        std::u16string target, print;
    };
    const Case cases[] = {
        {u"C:\\Mods\\@ACE (copy) & ^x", u"C:\\Mods\\@ACE (copy) & ^x"},
        {u"\\\\?\\D:\\long\\path", u"D:\\long\\path"},
        {u"E:\\\u041c\u043e\u0434\u044b\\\u00fc", u"E:\\\u041c\u043e\u0434\u044b\\\u00fc"},
        {u"C:\\", u"C:\\"},
    };
    for (const auto& c : cases) {
        const std::u16string substitute = u"\\??\\" + c.print;
        const auto sub_bytes = static_cast<std::uint32_t>(substitute.size() * 2);
        const auto print_bytes = static_cast<std::uint32_t>(c.print.size() * 2);
        Buffer expected;
        expected.u32(REPARSE_TAG_MOUNT_POINT).u16(8 + sub_bytes + 2 + print_bytes + 2).u16(0);
        expected.u16(0).u16(sub_bytes).u16(sub_bytes + 2).u16(print_bytes);
        expected.text(substitute).u16(0).text(c.print).u16(0);

        const auto data = junction_reparse_data(c.target);
        EXPECT_EQ(data, expected.bytes) << std::string(c.print.begin(), c.print.end());
        EXPECT_EQ(reparse_print_name(data), c.print);
    }
}

TEST(ReparseData, JunctionTargetTooLongForTheDataIsRefused) {
    // Two names of n units with their NULs and the 16-byte header must fit 16 KiB.
    const std::size_t fits = (REPARSE_DATA_MAX_SIZE - 16) / 4 - 3;
    const std::u16string longest = u"C:\\" + std::u16string(fits - 3, u'a');
    EXPECT_EQ(junction_reparse_data(longest).size(),
              16 + (4 + longest.size() + 1) * 2 + (longest.size() + 1) * 2);
    EXPECT_LE(junction_reparse_data(longest).size(), REPARSE_DATA_MAX_SIZE);
    EXPECT_THROW(junction_reparse_data(longest + u"aa"), ReparseDataError);
}

}  // namespace
}  // namespace veltmark::platform
