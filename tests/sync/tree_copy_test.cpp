/*
 * Checks copy_tree, which copies a mod folder to a new destination, and the platform
 * rename_no_replace used as its last step. The sources mix regular files, links into and out of
 * the tree, a loop, a broken link and a FIFO. The tests check what lands in the copy, which
 * modification times survive and what is logged. They also check that a refused or failed copy
 * leaves the destination side as it was.
 */
#include "sync/tree_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/rename.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace veltmark {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// Every entry below root, relative to it, with a mark for links.
std::vector<std::string> listing(const fs::path& root) {
    std::vector<std::string> out;
    // recursive_directory_iterator does not descend into directory links by default, so a link
    // shows once, marked, without its contents. The result is sorted because iteration order is
    // unspecified.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(entry.path(), root).string() +
                      (entry.is_symlink() ? " (link)" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CopyTree, FollowsLinksKeepsTimesAndLeavesOutLoopsAndBrokenLinks) {
    TempDir dir;
    const fs::path src = dir / "src";
    write_file(src / "addons/a.pbo", "a");
    write_file(dir / "outside/b.pbo", "b");
    fs::create_directory_symlink(dir / "outside", src / "addons/linked");
    fs::create_directory_symlink(src, src / "addons/back to the top");  // a loop
    fs::create_symlink(dir / "gone", src / "broken");
    // The file and its directory are both set 1000 hours back. Writing children into a directory
    // changes its time, so the copy's directory keeps the old time only if it is applied after its
    // contents are copied.
    const auto old = fs::last_write_time(src / "addons/a.pbo") - std::chrono::hours(1000);
    fs::last_write_time(src / "addons/a.pbo", old);
    fs::last_write_time(src / "addons", old);

    test::LogCapture log;
    copy_tree(src.string(), (dir / "copy").string());
    // The linked directory arrives as a real directory with b.pbo inside, not as a link. The loop
    // and the broken link are absent.
    EXPECT_EQ(listing(dir / "copy"),
              (std::vector<std::string>{"addons", "addons/a.pbo", "addons/linked",
                                        "addons/linked/b.pbo"}));
    EXPECT_EQ(read_file(dir / "copy/addons/linked/b.pbo"), "b");
    EXPECT_EQ(fs::last_write_time(dir / "copy/addons/a.pbo"), old);
    EXPECT_EQ(fs::last_write_time(dir / "copy/addons"), old);
    EXPECT_TRUE(log.contains("copy_tree: Not copying " + (src / "addons/back to the top").string() +
                             ": it leads back into the copy"))
        << log.text();
    EXPECT_TRUE(log.contains("copy_tree: Not copying " + (src / "broken").string() +
                             ": the link leads nowhere"))
        << log.text();
}

TEST(CopyTree, ACopyIntoTheSourceItselfDoesNotCopyItself) {
    TempDir dir;
    write_file(dir / "src/a.pbo", "a");
    fs::create_directories(dir / "src/sub");
    // The destination lies inside the source: sub is copied, but the copy being made inside it is
    // not copied into itself.
    copy_tree((dir / "src").string(), (dir / "src/sub/copy").string());
    EXPECT_EQ(listing(dir / "src/sub/copy"), (std::vector<std::string>{"a.pbo", "sub"}));
}

TEST(CopyTree, RefusesAnExistingDestinationOrASourceThatIsNoDirectory) {
    TempDir dir;
    write_file(dir / "src/a.pbo", "new");
    write_file(dir / "file", "x");
    // Each kind of existing destination is refused, even a link that leads nowhere.
    for (const char* existing : {"dest dir", "dest file", "dest link"}) {
        const fs::path dest = dir / existing;
        if (std::string(existing) == "dest dir") write_file(dest / "a.pbo", "old");
        if (std::string(existing) == "dest file") write_file(dest, "old");
        if (std::string(existing) == "dest link") fs::create_symlink(dir / "nowhere", dest);
        EXPECT_THROW(copy_tree((dir / "src").string(), dest.string()), fs::filesystem_error)
            << existing;
    }
    // The refused copies left the old contents in place and did not create the dangling link's
    // target.
    EXPECT_EQ(read_file(dir / "dest dir/a.pbo"), "old");
    EXPECT_EQ(read_file(dir / "dest file"), "old");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    // A source that is a file rather than a directory is refused before anything is created at
    // out.
    EXPECT_THROW(copy_tree((dir / "file").string(), (dir / "out").string()), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// A FIFO cannot be copied as a file: the copy fails half-way.
TEST(CopyTree, FailureHalfWayLeavesNothingBehind) {
    TempDir dir;
    write_file(dir / "src/a.pbo", "a");
    write_file(dir / "src/addons/b.pbo", "b");
    ASSERT_EQ(::mkfifo((dir / "src/addons/zz_pipe").c_str(), 0600), 0);
    fs::create_directories(dir / "mods");
    EXPECT_THROW(copy_tree((dir / "src").string(), (dir / "mods/@mod").string()),
                 fs::filesystem_error);
    // Neither a partial @mod nor any staging entry remains in the destination's parent.
    EXPECT_TRUE(fs::is_empty(dir / "mods"));
}

// The last step of a copy: an empty directory, which a plain rename would
// replace, or a file at the destination is kept and the move refused.
TEST(RenameNoReplace, MovesOnlyToAFreeName) {
    TempDir dir;
    write_file(dir / "taken file", "own");
    fs::create_directories(dir / "taken empty dir");
    for (const char* taken : {"taken file", "taken empty dir"}) {
        write_file(dir / "staged/x", "x");
        std::error_code ec;
        EXPECT_FALSE(
            platform::rename_no_replace((dir / "staged").string(), (dir / taken).string(), ec))
            << taken;
        // The refusal comes back through ec as file_exists, and the staged folder stays where it
        // was.
        EXPECT_EQ(ec, std::make_error_code(std::errc::file_exists)) << taken;
        EXPECT_TRUE(fs::exists(dir / "staged/x")) << taken;
    }
    EXPECT_EQ(read_file(dir / "taken file"), "own");
    EXPECT_TRUE(fs::is_empty(dir / "taken empty dir"));
    std::error_code ec;
    // The same staged folder moves once the target name is free.
    EXPECT_TRUE(
        platform::rename_no_replace((dir / "staged").string(), (dir / "free").string(), ec));
    EXPECT_EQ(read_file(dir / "free/x"), "x");
    EXPECT_FALSE(fs::exists(dir / "staged"));
}

}  // namespace
}  // namespace veltmark
