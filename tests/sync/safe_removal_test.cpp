/*
 * Tests _unlink_safety_assert, which throws GuardViolationError unless a target path lies at or
 * under a guard path, compared by whole path components. Before that check, . and .. are resolved
 * in the path text and relative paths are taken against the current directory. It also tests
 * _safer_unlink and _safer_rmtree, which make that check before deleting. The removal tests build
 * real trees with symbolic links in a temporary directory. They check that links are removed as
 * links and that their targets outside are kept. Filesystem failures surface as
 * fs::filesystem_error.
 */
#include "sync/safe_removal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/as_other_user.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// The guard check works on the path text, so the table needs no files.
TEST(SafeRemoval, GuardCoversItselfAndWhatLiesInsideByWholeComponents) {
    // "/mods/Mod2" fails although its text begins with "/mods/Mod", so the match is by components,
    // not string prefix. A trailing slash on either side makes no difference. ".." is resolved
    // first, so "/mods/Mod/../Other" becomes "/mods/Other" and fails.
    const struct {
        const char* guard;
        const char* target;
        bool passes;
    } cases[] = {
        {"/mods/Mod", "/mods/Mod", true},
        {"/mods/Mod", "/mods/Mod/", true},
        {"/mods/Mod/", "/mods/Mod/addons/a.pbo", true},
        {"/mods/Mod", "/mods/Mod/addons/../keys", true},
        {"/mods/Mod", "/mods/Mod/./x", true},
        {"/mods/Mod", "/mods/Mod2", false},
        {"/mods/Mod", "/mods/Mod2/addons", false},
        {"/mods/Mod", "/mods", false},
        {"/mods/Mod", "/mods/Mod/../Other", false},
        {"/mods/Mod", "/mods/Mod/../../etc", false},
        {"/", "/anything/at/all", true},
    };
    for (const auto& c : cases) {
        // Names the guard and target pair in any failure from this case.
        SCOPED_TRACE(std::string(c.guard) + " / " + c.target);
        if (c.passes)
            EXPECT_NO_THROW(_unlink_safety_assert(c.guard, c.target, "remove"));
        else
            EXPECT_THROW(_unlink_safety_assert(c.guard, c.target, "remove"), GuardViolationError);
    }
}

TEST(SafeRemoval, GuardErrorNamesActionTargetAndGuard) {
    try {
        // "/mods/Mod/../Mod2/x" resolves to "/mods/Mod2/x", and that resolved path is what the
        // message names. The third argument is the verb that appears in the message.
        _unlink_safety_assert("/mods/Mod", "/mods/Mod/../Mod2/x", "enter");
        FAIL() << "no error";
    } catch (const GuardViolationError& e) {
        EXPECT_STREQ(e.what(),
                     "Something fishy is happening. Attempted to enter /mods/Mod2/x which is not "
                     "inside /mods/Mod!");
    }
    // Relative paths are taken against the current directory.
    const std::string cwd = fs::current_path().string();
    // The relative target becomes cwd/some/relative/file, which lies under cwd.
    EXPECT_NO_THROW(_unlink_safety_assert(cwd, "some/relative/file", "remove"));
    // Both are relative, so the check compares cwd/some with cwd/other/file, which is not inside
    // it.
    EXPECT_THROW(_unlink_safety_assert("some", "other/file", "remove"), GuardViolationError);
}

TEST(SafeRemoval, UnlinkDeletesALinkNeverItsTarget) {
    TempDir tmp;
    write_file(tmp / "outside/target.txt", "keep");
    write_file(tmp / "mod/plain.txt", "x");
    fs::create_symlink(tmp / "outside/target.txt", tmp / "mod/link.txt");

    // The link is removed itself; the outside file it points to must keep its text.
    _safer_unlink((tmp / "mod").string(), (tmp / "mod/link.txt").string());
    _safer_unlink((tmp / "mod").string(), (tmp / "mod/plain.txt").string());
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "mod/link.txt")));
    EXPECT_FALSE(fs::exists(tmp / "mod/plain.txt"));
    EXPECT_EQ(test::read_file(tmp / "outside/target.txt"), "keep");

    // The guard throws before anything is deleted, so the outside file is still there afterwards.
    EXPECT_THROW(_safer_unlink((tmp / "mod").string(), (tmp / "outside/target.txt").string()),
                 GuardViolationError);
    EXPECT_TRUE(fs::exists(tmp / "outside/target.txt"));
    fs::create_directories(tmp / "mod/dir");
    // A directory is not something _safer_unlink removes: the filesystem error comes through.
    EXPECT_THROW(_safer_unlink((tmp / "mod").string(), (tmp / "mod/dir").string()),
                 fs::filesystem_error);
}

// The link back to an ancestor would loop if it were followed, and the broken link has no target
// to follow.
TEST(SafeRemoval, RmtreeRemovesLinksAsLinksAtEveryDepth) {
    TempDir tmp;
    write_file(tmp / "outside/data/o.txt", "keep");
    write_file(tmp / "mod/extra/real/r.txt", "r");
    // Inside the directory to delete: a link out, a link back to an ancestor,
    // a link to an outside file and a broken link.
    fs::create_directory_symlink(tmp / "outside", tmp / "mod/extra/real/out");
    fs::create_directory_symlink(tmp / "mod", tmp / "mod/extra/real/up");
    fs::create_symlink(tmp / "outside/data/o.txt", tmp / "mod/extra/file_link");
    fs::create_directory_symlink(tmp / "gone", tmp / "mod/extra/broken");
    // A link in place of a directory.
    fs::create_directory_symlink(tmp / "outside", tmp / "mod/linked");
    write_file(tmp / "mod/kept.txt", "k");

    // Each link inside goes as a link, so nothing under outside is touched.
    _safer_rmtree((tmp / "mod").string(), (tmp / "mod/extra").string());
    // The target is itself a link standing in for a directory; only the link goes.
    _safer_rmtree((tmp / "mod").string(), (tmp / "mod/linked").string());
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "mod/extra")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "mod/linked")));
    EXPECT_EQ(test::read_file(tmp / "outside/data/o.txt"), "keep");
    EXPECT_EQ(test::read_file(tmp / "mod/kept.txt"), "k");

    fs::create_directories(tmp / "mod/empty");
    // An empty directory is removed like any other.
    _safer_rmtree((tmp / "mod").string(), (tmp / "mod/empty").string());
    EXPECT_FALSE(fs::exists(tmp / "mod/empty"));
}

TEST(SafeRemoval, RmtreeRefusesOutsideTheGuardAndRaisesFailures) {
    TempDir tmp;
    write_file(tmp / "Mod/a.txt", "a");
    write_file(tmp / "Mod2/b.txt", "b");
    // Mod2 shares its text prefix with Mod but is outside it, so nothing is removed.
    EXPECT_THROW(_safer_rmtree((tmp / "Mod").string(), (tmp / "Mod2").string()),
                 GuardViolationError);
    EXPECT_TRUE(fs::exists(tmp / "Mod2/b.txt"));
    // A plain file is not a tree: this raises filesystem_error and leaves the file.
    EXPECT_THROW(_safer_rmtree((tmp / "Mod").string(), (tmp / "Mod/a.txt").string()),
                 fs::filesystem_error);
    EXPECT_TRUE(fs::exists(tmp / "Mod/a.txt"));

    // A directory in a folder that may not be written to.
    write_file(tmp / "Mod/locked/sub/c.txt", "c");
    // tmp and Mod give others traverse only, so the unprivileged user can reach Mod/locked. locked
    // adds read and traverse for others but no write, so sub cannot be unlinked from it.
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec,
                    fs::perm_options::replace);
    fs::permissions(tmp / "Mod", fs::perms::owner_all | fs::perms::others_exec,
                    fs::perm_options::replace);
    fs::permissions(tmp / "Mod/locked",
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    // run_unprivileged returns the lambda's result, which is true only if filesystem_error came
    // out of _safer_rmtree.
    EXPECT_EQ(test::run_unprivileged([&] {
                  try {
                      _safer_rmtree((tmp / "Mod").string(), (tmp / "Mod/locked/sub").string());
                  } catch (const fs::filesystem_error&) {
                      return true;
                  }
                  return false;
              }),
              true);
    // Nothing under sub was lost to the failed removal.
    EXPECT_TRUE(fs::exists(tmp / "Mod/locked/sub/c.txt"));
}

}  // namespace
}  // namespace veltmark
