/*
 * Checks the Windows file helpers against real files in a TempFolder: creating a file only where
 * nothing exists, probing whether an existing file can be opened for writing without changing it,
 * and replacing a file's contents whole. The probe tells a refusal (false) apart from a missing
 * file, which throws.
 */
#include "platform/write_probe.h"

#include <gtest/gtest.h>

#include "platform/directory_listing.h"
#include "platform/replace_file.h"
#include "platform/windows/wide_text.h"
#include "windows_test_support.h"

namespace veltmark::platform {
namespace {

using test::TempFolder;

TEST(WriteProbe, NewFilesOnlyWhereNothingIs) {
    TempFolder dir;
    EXPECT_TRUE(create_new_file(dir / "probe"));
    // A second create on the same path fails instead of truncating the first file, and a path
    // whose parent folder is missing fails instead of making that folder.
    EXPECT_FALSE(create_new_file(dir / "probe"));
    EXPECT_FALSE(create_new_file(dir / "missing\\probe"));
    EXPECT_EQ(test::read_whole_file(dir / "probe"), "");
}

TEST(WriteProbe, AFileHeldByAnotherProgramIsRefused) {
    TempFolder dir;
    test::write_whole_file(dir / "free.txt", "x");
    test::write_whole_file(dir / "held.txt", "x");
    // Opened elsewhere and shared with nobody.
    win::Handle held(::CreateFileW(win::widen(dir / "held.txt").c_str(), GENERIC_READ, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.valid());
    EXPECT_TRUE(can_open_for_writing(dir / "free.txt"));
    EXPECT_FALSE(can_open_for_writing(dir / "held.txt"));
    // A missing file is an error thrown as std::system_error, not a refusal; false is kept for
    // files that exist but cannot be written.
    EXPECT_THROW(can_open_for_writing(dir / "missing.txt"), std::system_error);
    EXPECT_EQ(test::read_whole_file(dir / "free.txt"), "x");  // opened, not changed
}

TEST(WriteProbe, AReadOnlyFileIsRefused) {
    if (test::running_under_wine())
        GTEST_SKIP() << "Wine keeps the attribute as file permissions, which root passes";
    TempFolder dir;
    test::write_whole_file(dir / "read-only.txt", "x");
    const std::wstring path = win::widen(dir / "read-only.txt");
    // The read-only attribute is cleared again at the end of the test; if this assertion fails,
    // the test returns before that step.
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(can_open_for_writing(dir / "read-only.txt"));
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(ReplaceFile, NewContentWholeAndNoTemporaryFileLeft) {
    TempFolder dir;
    test::write_whole_file(dir / "config.json", "old");
    replace_file_contents(dir / "config.json", "new content");
    EXPECT_EQ(test::read_whole_file(dir / "config.json"), "new content");
    // A file that did not exist is created as well, and all 100000 bytes arrive.
    replace_file_contents(dir / "fresh.json", std::string(100000, 'f'));
    EXPECT_EQ(test::read_whole_file(dir / "fresh.json").size(), 100000u);

    // Writing into a missing folder throws. Only config.json and fresh.json may then remain, so
    // neither the two replacements nor this failure left a temporary file in the folder.
    EXPECT_THROW(replace_file_contents(dir / "missing\\config.json", "x"), std::system_error);
    std::vector<std::string> dirs, files;
    std::error_code ec;
    ASSERT_TRUE(list_directory(dir.path(), dirs, files, ec));
    EXPECT_EQ(files.size(), 2u);
}

}  // namespace
}  // namespace veltmark::platform
