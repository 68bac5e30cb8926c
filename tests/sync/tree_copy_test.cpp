#include "sync/tree_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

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
    const auto old = fs::last_write_time(src / "addons/a.pbo") - std::chrono::hours(1000);
    fs::last_write_time(src / "addons/a.pbo", old);
    fs::last_write_time(src / "addons", old);

    test::LogCapture log;
    copy_tree(src.string(), (dir / "copy").string());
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
    copy_tree((dir / "src").string(), (dir / "src/sub/copy").string());
    EXPECT_EQ(listing(dir / "src/sub/copy"), (std::vector<std::string>{"a.pbo", "sub"}));
}

TEST(CopyTree, RefusesAnExistingDestinationOrASourceThatIsNoDirectory) {
    TempDir dir;
    write_file(dir / "src/a.pbo", "new");
    write_file(dir / "file", "x");
    for (const char* existing : {"dest dir", "dest file", "dest link"}) {
        const fs::path dest = dir / existing;
        if (std::string(existing) == "dest dir") write_file(dest / "a.pbo", "old");
        if (std::string(existing) == "dest file") write_file(dest, "old");
        if (std::string(existing) == "dest link") fs::create_symlink(dir / "nowhere", dest);
        EXPECT_THROW(copy_tree((dir / "src").string(), dest.string()), fs::filesystem_error)
            << existing;
    }
    EXPECT_EQ(read_file(dir / "dest dir/a.pbo"), "old");
    EXPECT_EQ(read_file(dir / "dest file"), "old");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_THROW(copy_tree((dir / "file").string(), (dir / "out").string()), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
}  // namespace veltmark
