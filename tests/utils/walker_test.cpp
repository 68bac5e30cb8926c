/*
 * Exercises walk, which yields one entry per directory with its path and the names of its
 * subdirectories and files, and platform::file_identity, which gives one directory the same
 * identity whatever path reaches it. Each test builds a tree in a TempDir; collect turns the walk
 * into paths relative to the temp root with sorted name lists, so expectations do not depend on
 * listing order, and as_map indexes them by path. The cases cover top-down order, pruning through
 * dirnames, following links without a second report, and how listing errors reach the handler.
 */
#include "utils/walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "platform/file_identity.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

struct Seen {
    std::vector<std::string> dirs;
    std::vector<std::string> files;
};

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Walks and records every reported directory, relative to root, in order.
std::vector<std::pair<std::string, Seen>> collect(const fs::path& root, const std::string& top,
                                                  WalkErrorHandler on_error = {}) {
    std::vector<std::pair<std::string, Seen>> out;
    // Bound by reference to each yielded entry; making dirpath relative to root means the top
    // itself appears as "top".
    for (auto& [dirpath, dirnames, filenames] : walk(top, on_error)) {
        out.push_back({fs::path(dirpath).lexically_relative(root).string(),
                       {sorted(dirnames), sorted(filenames)}});
    }
    return out;
}

std::map<std::string, Seen> as_map(const std::vector<std::pair<std::string, Seen>>& walked) {
    // std::map's range constructor keeps the first entry for a repeated key, so a directory
    // reported twice makes the map smaller than the vector.
    return {walked.begin(), walked.end()};
}

TEST(Walker, ReportsEveryDirectoryBeforeWhatLiesBelowIt) {
    TempDir tmp;
    write_file(tmp / "top/a.txt", "a");
    write_file(tmp / "top/sub/b.txt", "b");
    write_file(tmp / "top/sub/deeper/c.txt", "c");
    write_file(tmp / "top/other/d.txt", "d");
    fs::create_directories(tmp / "top/empty");

    const auto walked = collect(tmp.path(), (tmp / "top").string());
    // Five reports: top, sub, sub/deeper, other and empty; a directory with nothing in it is still
    // reported.
    ASSERT_EQ(walked.size(), 5u);
    EXPECT_EQ(walked.front().first, "top");
    // Returns walked.size() for a missing path after recording the failure, so the ordering check
    // below still runs.
    auto index = [&](const std::string& rel) {
        for (std::size_t i = 0; i < walked.size(); ++i)
            if (walked[i].first == rel) return i;
        ADD_FAILURE() << rel << " not reported";
        return walked.size();
    };
    EXPECT_LT(index("top/sub"), index("top/sub/deeper"));

    const auto by_dir = as_map(walked);
    EXPECT_EQ(by_dir.at("top").dirs, (std::vector<std::string>{"empty", "other", "sub"}));
    EXPECT_EQ(by_dir.at("top").files, (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(by_dir.at("top/sub").dirs, (std::vector<std::string>{"deeper"}));
    EXPECT_EQ(by_dir.at("top/sub/deeper").files, (std::vector<std::string>{"c.txt"}));
    EXPECT_TRUE(by_dir.at("top/empty").dirs.empty());
    EXPECT_TRUE(by_dir.at("top/empty").files.empty());
}

TEST(Walker, NamesTakenOutOfTheListAreNotEntered) {
    TempDir tmp;
    write_file(tmp / "top/keep/a.txt", "a");
    write_file(tmp / "top/skip/b.txt", "b");
    write_file(tmp / "top/skip/below/c.txt", "c");

    std::vector<std::string> reported;
    for (auto& entry : walk((tmp / "top").string())) {
        reported.push_back(fs::path(entry.dirpath).lexically_relative(tmp.path()).string());
        // Removing a name from the yielded dirnames keeps the walker out of it, so skip and
        // skip/below are never reported; this relies on entry being a mutable reference.
        std::erase(entry.dirnames, "skip");
    }
    EXPECT_EQ(sorted(reported), (std::vector<std::string>{"top", "top/keep"}));
}

TEST(Walker, EntersLinksButReportsEachDirectoryOnce) {
    TempDir tmp;
    write_file(tmp / "outside/o.txt", "o");
    write_file(tmp / "top/a/b/f.txt", "f");
    // Back to an ancestor, and two links to the same directory outside.
    fs::create_directory_symlink(tmp / "top", tmp / "top/a/b/up");
    fs::create_directory_symlink(tmp / "outside", tmp / "top/a/first");
    fs::create_directory_symlink(tmp / "outside", tmp / "top/a/second");
    write_file(tmp / "top/a/file_target.txt", "t");
    fs::create_symlink(tmp / "top/a/file_target.txt", tmp / "top/a/file_link");

    const auto walked = collect(tmp.path(), (tmp / "top").string());
    const auto by_dir = as_map(walked);
    ASSERT_EQ(walked.size(), by_dir.size()) << "a directory was reported twice";
    // The link back is listed with its parent's subdirectories but not reported.
    EXPECT_EQ(by_dir.at("top/a/b").dirs, (std::vector<std::string>{"up"}));
    EXPECT_FALSE(by_dir.contains("top/a/b/up"));
    // The outside directory is entered through one of the two links only.
    const int outside_reports = by_dir.contains("top/a/first") + by_dir.contains("top/a/second");
    EXPECT_EQ(outside_reports, 1);
    const auto& outside =
        by_dir.contains("top/a/first") ? by_dir.at("top/a/first") : by_dir.at("top/a/second");
    EXPECT_EQ(outside.files, (std::vector<std::string>{"o.txt"}));
    // A link to a file is a file.
    EXPECT_EQ(by_dir.at("top/a").files, (std::vector<std::string>{"file_link", "file_target.txt"}));
    // Four reports: top, top/a, top/a/b and one path into outside; up leads back to top, which was
    // already reported.
    EXPECT_EQ(walked.size(), 4u);
}

TEST(Walker, ListingErrorsGoToTheHandlerOrAreSkipped) {
    TempDir tmp;
    write_file(tmp / "top/ok/a.txt", "a");
    // A link whose target is gone is listed as a directory and cannot be listed.
    fs::create_directory_symlink(tmp / "gone", tmp / "top/broken");

    std::vector<std::string> errors;
    const auto walked =
        collect(tmp.path(), (tmp / "top").string(), [&](const fs::filesystem_error& e) {
            errors.push_back(e.path1().string());
            // The link's target was never created, so listing through it fails with
            // no_such_file_or_directory.
            EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        });
    const auto by_dir = as_map(walked);
    EXPECT_EQ(by_dir.at("top").dirs, (std::vector<std::string>{"broken", "ok"}));
    EXPECT_FALSE(by_dir.contains("top/broken"));
    EXPECT_TRUE(by_dir.contains("top/ok"));
    EXPECT_EQ(errors, (std::vector<std::string>{(tmp / "top/broken").string()}));

    // Without a handler the same error is skipped silently, leaving only top and top/ok.
    EXPECT_EQ(collect(tmp.path(), (tmp / "top").string()).size(), 2u);

    // A missing top directory reports nothing; a throwing handler ends the walk.
    EXPECT_TRUE(collect(tmp.path(), (tmp / "missing").string()).empty());
    // The handler rethrows what it receives, and that exception comes out of the walk to the
    // caller.
    EXPECT_THROW(collect(tmp.path(), (tmp / "missing").string(),
                         [](const fs::filesystem_error& e) { throw e; }),
                 fs::filesystem_error);
}

TEST(FileIdentity, SameForEveryPathToOneDirectory) {
    TempDir tmp;
    fs::create_directories(tmp / "dir/inner");
    fs::create_directories(tmp / "other");
    fs::create_directory_symlink(tmp / "dir", tmp / "link");

    const auto dir = platform::file_identity((tmp / "dir").string());
    ASSERT_TRUE(dir);
    EXPECT_EQ(platform::file_identity((tmp / "link").string()), dir);
    // inner/.. resolves back to dir, so a differently spelled path still gives the same identity.
    EXPECT_EQ(platform::file_identity((tmp / "dir/inner/..").string()), dir);
    EXPECT_NE(platform::file_identity((tmp / "other").string()), dir);
    // A path that does not exist yields an empty result instead of throwing.
    EXPECT_FALSE(platform::file_identity((tmp / "missing").string()));
}

}  // namespace
}  // namespace veltmark
