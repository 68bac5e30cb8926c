/*
 * Checks that file_identity gives one value for every name of the same file, whether a hard link
 * or the path spelled with forward slashes or a trailing backslash. Two folders on one volume get
 * different values with the same volume field, and a missing path gets none. It and entry_status
 * also accept plain paths longer than MAX_PATH.
 */
#include "platform/file_identity.h"

#include <gtest/gtest.h>

#include "platform/file_status.h"
#include "platform/windows/wide_text.h"
#include "windows_test_support.h"

namespace veltmark::platform {
namespace {

using test::TempFolder;

TEST(FileIdentity, TwoNamesOfOneFileAreOneFile) {
    TempFolder dir;
    test::write_whole_file(dir / "first.txt", "x");
    // CreateHardLinkW takes the new name first and the existing file second; both names are
    // widened to UTF-16.
    ASSERT_TRUE(::CreateHardLinkW(win::widen(dir / "second name.txt").c_str(),
                                  win::widen(dir / "first.txt").c_str(), nullptr));
    const auto first = file_identity(dir / "first.txt");
    ASSERT_TRUE(first);
    EXPECT_EQ(file_identity(dir / "second name.txt"), first);
    // Another spelling of the same path.
    std::string slashes = dir / "first.txt";
    for (auto& c : slashes)
        if (c == '\\') c = '/';
    EXPECT_EQ(file_identity(slashes), first);
}

TEST(FileIdentity, TwoFoldersAreTwo) {
    TempFolder dir;
    test::make_folder(dir / "a");
    test::make_folder(dir / "b");
    const auto a = file_identity(dir / "a");
    const auto b = file_identity(dir / "b");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // Both folders sit in the same temporary folder, so they differ only in fields other than the
    // volume.
    EXPECT_EQ(a->volume, b->volume);
    EXPECT_EQ(file_identity(dir / "a\\"), a);
    EXPECT_FALSE(file_identity(dir / "missing"));
}

// Past MAX_PATH the calls still work, given the plain path.
TEST(FileIdentity, PathsLongerThanMaxPathWork) {
    TempFolder dir;
    std::string deep = dir.path();
    // Folders with 40-character names are added one level at a time until the path is at least 300
    // characters long, past MAX_PATH of 260.
    while (deep.size() < 300) {
        deep += "\\" + std::string(40, 'd');
        test::make_folder(deep);
    }
    const std::string file = deep + "\\file.txt";
    // The file is created through win::system_path, while file_identity and entry_status below get
    // only the plain string.
    win::Handle created(::CreateFileW(win::system_path(file).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(created.valid());
    created = win::Handle();
    ASSERT_GT(file.size(), static_cast<std::size_t>(MAX_PATH));
    EXPECT_TRUE(file_identity(file));
    std::error_code ec;
    EXPECT_TRUE(entry_status(file, ec)) << ec.message();
    // A file and the folder holding it must not share an identity.
    EXPECT_NE(file_identity(file), file_identity(deep));
}

}  // namespace
}  // namespace veltmark::platform
