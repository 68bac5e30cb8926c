/*
 * Tests parse_files_list, which turns relative file paths into the set of files, every directory
 * on their paths, the root directories, and the checksums if any were given.
 */
#include "sync/files_list.h"

#include <gtest/gtest.h>

namespace veltmark {
namespace {

using Set = std::unordered_set<std::string>;

TEST(FilesList, CollectsFilesEveryAncestorAndTheRootDirectories) {
    const std::vector<std::string> list = {
        "@mod/addons/sub/a.pbo", "@mod/addons/b.pbo", "@mod/mod.cpp",
        "@other/keys/k.bikey",   "launcher.exe",
    };
    const ParsedFilesList parsed = parse_files_list(list);
    EXPECT_EQ(parsed.files, Set(list.begin(), list.end()));
    EXPECT_EQ(parsed.dirs,
              (Set{"@mod", "@mod/addons", "@mod/addons/sub", "@other", "@other/keys"}));
    EXPECT_EQ(parsed.top_dirs, (Set{"@mod", "@other"}));
    // Without a checksums argument the result holds no checksums at all, not an empty map.
    EXPECT_FALSE(parsed.checksums);
}

TEST(FilesList, RootDirectoryFoundEvenWhenADeeperPathCameFirst) {
    // The climb stops at a known ancestor; the root must already be recorded.
    const ParsedFilesList parsed = parse_files_list({"@m/a/b/c/f1", "@m/a/b/f2", "@m/f3", "@n/f4"});
    // The deepest path comes first, then ones whose parents are already known; "@m" must still
    // appear in both sets.
    EXPECT_EQ(parsed.dirs, (Set{"@m", "@m/a", "@m/a/b", "@m/a/b/c", "@n"}));
    EXPECT_EQ(parsed.top_dirs, (Set{"@m", "@n"}));
}

TEST(FilesList, ChecksumsPassThroughUnchanged) {
    // Keys use the case of the list, and the 20-byte values are compared unchanged.
    const Checksums checksums = {{"@Mod/A.pbo", std::string(20, '\x01')}};
    const ParsedFilesList parsed = parse_files_list({"@Mod/A.pbo"}, checksums);
    ASSERT_TRUE(parsed.checksums);
    EXPECT_EQ(*parsed.checksums, checksums);
    EXPECT_EQ(parsed.top_dirs, (Set{"@Mod"}));
}

}  // namespace
}  // namespace veltmark
