/*
 * Tests the disk-space helpers: bytes_still_needed counts the space a torrent's files still need,
 * given what already lies on disk, find_disk_shortage sums the needs of mod folders per disk and
 * compares them with free space, and disk_shortage_text and size_text turn the result into text.
 * Only the shortage test mounts a real small file system; the others work in temporary
 * directories.
 */
#include "sync/disk_space.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using test::SmallDisk;
using test::TempDir;

// One mebibyte; sizes are built from it, and size_text labels them "MB".
constexpr std::uint64_t MIB = 1024 * 1024;

// Room still needed for a torrent of one 1 MiB file and one of 100 bytes, by
// what lies on disk already.
TEST(DiskSpaceTest, StillNeededCountsWhatTheFilesAlreadyTakeOnDisk) {
    // Paths in a TorrentFile are relative to the base folder passed to bytes_still_needed, with
    // the mod folder as their first part.
    const std::vector<TorrentFile> files = {{"@m/a.pbo", static_cast<std::int64_t>(MIB)},
                                            {"@m/b.txt", 100}};
    struct Case {
        const char* what;
        std::function<void(const fs::path& mod)> lay_out;
        std::uint64_t needed;
    };
    const std::vector<Case> cases = {
        {"nothing", [](const fs::path&) {}, MIB + DISK_BLOCK_SIZE},
        {"both complete",
         [](const fs::path& mod) {
             test::write_file(mod / "a.pbo", std::string(MIB, 'a'));
             test::write_file(mod / "b.txt", std::string(100, 'b'));
         },
         0},
        {"first half of a.pbo",
         [](const fs::path& mod) { test::write_file(mod / "a.pbo", std::string(MIB / 2, 'a')); },
         MIB / 2 + DISK_BLOCK_SIZE},
        // Pieces written out of order leave holes: the size says nothing.
        {"a.pbo at full size with only its last 64 KiB written",
         [](const fs::path& mod) {
             // Seeking past the end leaves a hole, so the file reports its full size but only the
             // last 64 KiB take space on disk.
             fs::create_directories(mod);
             std::ofstream out(mod / "a.pbo", std::ios::binary);
             out.seekp(static_cast<std::streamoff>(MIB - 65536));
             out << std::string(65536, 'a');
         },
         MIB - 65536 + DISK_BLOCK_SIZE},
        {"a.pbo longer than the torrent's",
         [](const fs::path& mod) { test::write_file(mod / "a.pbo", std::string(2 * MIB, 'a')); },
         DISK_BLOCK_SIZE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own base, so layouts never mix.
        const TempDir base;
        c.lay_out(base / "@m");
        EXPECT_EQ(bytes_still_needed(files, base.str()), c.needed);
    }
}

// Needs of folders on one disk add up, a folder not made yet counting on the
// disk that will hold it; a disk with room is no shortage.
TEST(DiskSpaceTest, ShortageSumsTheNeedsOfOneDisk) {
    // The shortage test needs a disk of known free space, and mounting one needs root.
    if (!SmallDisk::can_mount()) GTEST_SKIP() << "mounting a small file system needs root";
    const SmallDisk disk(4 * MIB);
    const TempDir elsewhere;
    fs::create_directories(disk.path() / "mods" / "@a");
    fs::create_directories(elsewhere / "@c");
    const std::string mods = (disk.path() / "mods").string();

    // @a and @b need 2 MiB each, 4 MiB in total on the 4 MiB disk, which counts as no shortage. @b
    // does not exist yet but is counted on the disk holding the mods folder, and @c's 64 MiB lies
    // on another disk that has room.
    EXPECT_FALSE(find_disk_shortage({{"@a", mods + "/@a", 2 * MIB},
                                     {"@b", mods + "/@b", 2 * MIB},
                                     {"@c", (elsewhere / "@c").string(), 64 * MIB}}));

    // 3 MiB + 2 MiB = 5 MiB exceeds the 4 MiB available; @c comes first but sits on another disk
    // and is left out of the report.
    const auto shortage = find_disk_shortage({{"@c", (elsewhere / "@c").string(), 1},
                                              {"@a", mods + "/@a", 3 * MIB},
                                              {"@b", mods + "/@b", 2 * MIB}});
    ASSERT_TRUE(shortage);
    // The folder is reported in canonical form, and mods are listed in the order they were given.
    EXPECT_EQ(shortage->folders, std::vector<std::string>{fs::canonical(mods).string()});
    EXPECT_EQ(shortage->mods, (std::vector<std::string>{"@a", "@b"}));
    EXPECT_EQ(shortage->needed, 5 * MIB);
    EXPECT_EQ(shortage->available, 4 * MIB);
    // The text asks for 5.0 MB − 4.0 MB = 1.0 MB to be freed.
    EXPECT_EQ(disk_shortage_text(*shortage, ShortageMoment::before_download),
              "There is not enough free space on the disk for the mods.\n\nFolder: " +
                  fs::canonical(mods).string() +
                  "\nMods: @a, @b\nThe download still needs 5.0 MB, but only 4.0 MB is free on "
                  "that disk.\n\nFree up at least 1.0 MB there, or choose another mods folder in "
                  "OPTIONS, then try again.\n");
}

// Below one MiB, sizes are whole KB rounded up, so 1 and 1024 bytes give 1 KB and 1025 gives 2 KB,
// while 0 stays 0 KB. From one MiB they show one decimal in MB, and from 1024 MiB two decimals in
// GB.
TEST(DiskSpaceTest, SizesReadAsTheProgressLineCounts) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 KB"},
                 {1, "1 KB"},
                 {1024, "1 KB"},
                 {1025, "2 KB"},
                 {MIB, "1.0 MB"},
                 {MIB * 5 / 2, "2.5 MB"},
                 {1024 * MIB, "1.00 GB"},
                 {1536 * MIB, "1.50 GB"}};
    for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace veltmark
