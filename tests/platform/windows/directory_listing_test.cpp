/*
 * Checks that list_directory splits a folder's entries into folder names and file names, returns
 * non-ASCII names as UTF-8 bytes, replaces whatever the output vectors held, and reports a missing
 * folder by returning false with ec set.
 */
#include "platform/directory_listing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "windows_test_support.h"

namespace veltmark::platform {
namespace {

using test::TempFolder;

// The tests assume no listing order, so names are sorted before they are compared.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DirectoryListing, FoldersAndFilesApart) {
    TempFolder dir;
    test::make_folder(dir / "addons");
    test::make_folder(dir / "\xC3\xBC folder");
    test::write_whole_file(dir / "mod.cpp", "");
    test::write_whole_file(dir / "\xD0\xBA.txt", "");
    // Seeding both vectors with "stale" shows that list_directory clears them rather than
    // appending.
    std::vector<std::string> dirs{"stale"}, files{"stale"};
    std::error_code ec;
    ASSERT_TRUE(list_directory(dir.path(), dirs, files, ec)) << ec.message();
    EXPECT_EQ(sorted(dirs), (std::vector<std::string>{"addons", "\xC3\xBC folder"}));
    EXPECT_EQ(sorted(files), (std::vector<std::string>{"mod.cpp", "\xD0\xBA.txt"}));

    // The same vectors are reused, so an empty folder must leave both empty.
    ASSERT_TRUE(list_directory(dir / "addons", dirs, files, ec));
    EXPECT_TRUE(dirs.empty() && files.empty());
    EXPECT_FALSE(list_directory(dir / "missing", dirs, files, ec));
    EXPECT_TRUE(ec);
}

}  // namespace
}  // namespace veltmark::platform
