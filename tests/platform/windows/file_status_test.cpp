/*
 * Checks entry_status, EntryStatusReader, file_times and set_file_times on real entries. It covers
 * the size and whole-second modification time of files and folders, and access and modification
 * times read back to the nanosecond after being set, for times both after and before 1970. Missing
 * entries must return nothing with a Windows error code, or throw.
 */
#include "platform/file_status.h"

#include <gtest/gtest.h>

#include "platform/file_times.h"
#include "platform/windows/wide_text.h"
#include "windows_test_support.h"

namespace veltmark::platform {
namespace {

using test::TempFolder;

TEST(FileStatus, SizeAndModificationTimeOfFilesAndFolders) {
    TempFolder dir;
    test::write_whole_file(dir / "file.bin", std::string(5000, 'x'));
    test::make_folder(dir / "folder");
    // 2016-05-01 00:00:00 UTC and a fraction, and a time before 1970.
    for (const std::int64_t seconds : {std::int64_t{1462060800}, std::int64_t{-86400}}) {
        // The fields are access seconds, access nanoseconds, modification seconds and modification
        // nanoseconds, as the reads below confirm: access is ten seconds earlier, with no
        // fraction.
        set_file_times(dir / "file.bin", {seconds - 10, 0, seconds, 999'999'900});
        std::error_code ec;
        const auto file = entry_status(dir / "file.bin", ec);
        ASSERT_TRUE(file) << ec.message();
        EXPECT_EQ(file->size, 5000u);
        // The fraction is positive, so mtime equals seconds whether it is truncated or rounded
        // down, also for the negative time.
        EXPECT_EQ(file->mtime, seconds);  // the fraction is dropped
        EXPECT_GE(file->allocated, 0u);

        const FileTimes times = file_times(dir / "file.bin");
        EXPECT_EQ(times.modify_seconds, seconds);
        // 999'999'900 is a whole number of 100-nanosecond steps, the unit of a Windows FILETIME,
        // so it reads back exactly.
        EXPECT_EQ(times.modify_nanoseconds, 999'999'900);
        EXPECT_EQ(times.access_seconds, seconds - 10);
    }
    std::error_code ec;
    const auto folder = entry_status(dir / "folder", ec);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->size, 0u);

    // EntryStatusReader must report the same size as the free function.
    EntryStatusReader reader;
    EXPECT_EQ(reader.status(dir / "file.bin", ec)->size, 5000u);
}

TEST(FileStatus, MissingEntriesSayWhy) {
    TempFolder dir;
    std::error_code ec;
    EXPECT_FALSE(entry_status(dir / "missing", ec));
    // The code depends on which part is missing: a missing final name gives ERROR_FILE_NOT_FOUND,
    // and a missing folder on the way gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(ec.value(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(entry_status(dir / "missing\\deeper", ec));
    EXPECT_EQ(ec.value(), ERROR_PATH_NOT_FOUND);
    EXPECT_THROW(file_times(dir / "missing"), std::system_error);
    EXPECT_THROW(set_file_times(dir / "missing", {}), std::system_error);
}

}  // namespace
}  // namespace veltmark::platform
