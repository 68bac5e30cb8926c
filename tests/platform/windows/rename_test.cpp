/*
 * Checks rename_no_replace. A rename onto an existing file or folder must fail with file_exists
 * and leave both untouched. A rename to a free non-ASCII name must carry the content, and a folder
 * can be renamed. A missing source must set ec to the Windows ERROR_FILE_NOT_FOUND number.
 */
#include "platform/rename.h"

#include <gtest/gtest.h>

#include "platform/windows/wide_text.h"
#include "windows_test_support.h"

namespace veltmark::platform {
namespace {

using test::TempFolder;

TEST(Rename, ATakenNameIsRefusedAndBothStay) {
    TempFolder dir;
    test::write_whole_file(dir / "new", "new");
    test::write_whole_file(dir / "old", "old");
    test::make_folder(dir / "folder");
    std::error_code ec;
    // A file and a folder both count as a taken name.
    for (const char* taken : {"old", "folder"}) {
        EXPECT_FALSE(rename_no_replace(dir / "new", dir / taken, ec)) << taken;
        EXPECT_EQ(ec, std::errc::file_exists) << taken;
    }
    EXPECT_EQ(test::read_whole_file(dir / "new"), "new");
    EXPECT_EQ(test::read_whole_file(dir / "old"), "old");

    EXPECT_TRUE(rename_no_replace(dir / "new", dir / "free \xC3\xA9", ec)) << ec.message();
    EXPECT_EQ(test::read_whole_file(dir / "free \xC3\xA9"), "new");
    EXPECT_TRUE(rename_no_replace(dir / "folder", dir / "moved folder", ec)) << ec.message();
    EXPECT_FALSE(rename_no_replace(dir / "gone", dir / "other", ec));
    // For a missing source, ec carries the raw Windows code rather than a portable errc.
    EXPECT_EQ(ec.value(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace veltmark::platform
