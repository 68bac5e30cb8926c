/*
 * Tests symlink_mod, which replaces a mod folder with a directory link to a copy held elsewhere
 * and returns whether the link was made. Before deleting a non-empty folder it asks the player
 * through a YesNoQuestion callback. Absent folders, empty folders, and old or broken links are
 * replaced without a question. A regular file in the way throws filesystem_error. A copy file the
 * player cannot make writable raises AdminRequiredError and the link is taken away again.
 * platform::readlink and read_file confirm the link target and that reads reach the copy.
 */
#include "sync/symlink_mod.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/junction.h"
#include "support/as_other_user.h"
#include "support/temp_dir.h"
#include "sync/admin_required_error.h"

namespace fs = std::filesystem;

namespace veltmark {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// Checks only the owner's write bit.
bool owner_writable(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// For links where nothing is in the way: a question is a failure.
bool not_asked(const YesNoQuestion& question) {
    ADD_FAILURE() << "unexpected question: " << question.text;
    return false;
}

TEST(SymlinkMod, MakesTheModFolderALinkToTheCopy) {
    TempDir dir;
    const fs::path copy = dir / "Steam" / "@ace";
    write_file(copy / "addons" / "ace.pbo", "ace");
    // The copy's file starts read-only, so the check at the end can show that symlink_mod made it
    // writable.
    fs::permissions(copy / "addons" / "ace.pbo", fs::perms::owner_read, fs::perm_options::replace);
    const fs::path mods = dir / "mods";
    write_file(dir / "other" / "keep.txt", "keep");

    // Each case sets up what sits at the mod path before linking; all of them link to the same
    // copy.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"@absent", [](const fs::path&) {}},
        {"@empty folder", [](const fs::path& p) { fs::create_directories(p); }},
        {"@old link", [&](const fs::path& p) { fs::create_directory_symlink(dir / "other", p); }},
        {"@broken link", [&](const fs::path& p) { fs::create_directory_symlink(dir / "gone", p); }},
    };
    fs::create_directories(mods);
    for (const auto& c : cases) {
        const fs::path mod = mods / c.name;
        // make does nothing for the absent case, leaving no entry at all.
        c.make(mod);
        EXPECT_TRUE(symlink_mod(mod.string(), copy.string(), not_asked)) << c.name;
        EXPECT_EQ(platform::readlink(mod.string()), copy.string()) << c.name;
        EXPECT_EQ(read_file(mod / "addons" / "ace.pbo"), "ace") << c.name;
    }
    // The reused copy's read-only file was made writable; the old target kept its files.
    EXPECT_TRUE(owner_writable(copy / "addons" / "ace.pbo"));
    // Replacing the old link did not delete through it into its target.
    EXPECT_EQ(read_file(dir / "other" / "keep.txt"), "keep");
}

TEST(SymlinkMod, PathsWithShellCharactersAreLinkedAsGiven) {
    TempDir dir;
    // Names with spaces, brackets, &, ^, quotes and a $( ) command substitution. If a shell ever
    // ran the path, the substitution would create a file named pwned.
    for (const std::string name : {"@a b (c) & d", "@x^y^^z", "@q\"uo'te $(touch pwned);"}) {
        const fs::path copy = dir / ("copy of " + name);
        write_file(copy / "mod.cpp", name);
        // The "mods & more" parent does not exist beforehand, and the call is still expected to
        // succeed.
        const fs::path mod = dir / "mods & more" / name;
        EXPECT_TRUE(symlink_mod(mod.string(), copy.string(), not_asked)) << name;
        EXPECT_EQ(platform::readlink(mod.string()), copy.string()) << name;
        EXPECT_EQ(read_file(mod / "mod.cpp"), name);
    }
    // The file is looked for both in the temporary directory and in the current directory, where a
    // shell command could have made it.
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST(SymlinkMod, NonEmptyFolderGoesOnlyWhenThePlayerAgrees) {
    // Each answer runs in a fresh temporary directory.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        TempDir dir;
        write_file(dir / "copy" / "a.pbo", "copy");
        const fs::path mod = dir / "mods" / "@mod";
        write_file(mod / "a.pbo", "downloaded");
        // On yes, the deletion must remove this link as a link and leave the copy's a.pbo whole.
        fs::create_directory_symlink(dir / "copy", mod / "inner link");

        std::vector<YesNoQuestion> asked;
        const bool linked =
            symlink_mod(mod.string(), (dir / "copy").string(), [&](const YesNoQuestion& question) {
                asked.push_back(question);
                return yes;
            });
        EXPECT_EQ(linked, yes);
        // Exactly one question is asked, whatever the answer.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, "Are you sure?");
        // The question text embeds the folder's full path.
        EXPECT_EQ(asked[0].text,
                  "To perform this action, the following directory will first have to be "
                  "completely deleted:\n" +
                      mod.string() + "\n\nAre you sure you want to continue?\n");
        EXPECT_EQ(fs::is_symlink(mod), yes);
        // After yes, reads go through the link to the copy; after no, the downloaded file stays.
        EXPECT_EQ(read_file(mod / "a.pbo"), yes ? "copy" : "downloaded");
        if (!yes) {
            EXPECT_TRUE(fs::is_symlink(mod / "inner link"));
        }
        // The link inside went as a link: the copy it pointed at is whole.
        EXPECT_EQ(read_file(dir / "copy" / "a.pbo"), "copy");
    }
}

TEST(SymlinkMod, FileInTheWayIsAFailure) {
    TempDir dir;
    fs::create_directories(dir / "copy");
    write_file(dir / "mods" / "@mod", "file");
    // A file is not replaced: the call throws and leaves the file as it was.
    EXPECT_THROW(symlink_mod((dir / "mods" / "@mod").string(), (dir / "copy").string(), not_asked),
                 fs::filesystem_error);
    EXPECT_EQ(read_file(dir / "mods" / "@mod"), "file");
}

TEST(SymlinkMod, FailedPreparationTakesTheLinkAwayAgain) {
    // Handing files to another user needs root, so the test is skipped otherwise.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand entries to another user";
    TempDir dir;
    // Others need traverse on the temporary directory to reach copy and mods.
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    // The copy holds a read-only file of root's that the player cannot change.
    const fs::path copy = dir / "copy";
    write_file(copy / "locked.pbo", "locked");
    // locked.pbo stays root's and read-only. copy and mods get every permission bit, so the other
    // user can create entries there but cannot chmod that file.
    fs::permissions(copy / "locked.pbo", fs::perms::owner_read | fs::perms::others_read,
                    fs::perm_options::replace);
    fs::permissions(copy, fs::perms::all, fs::perm_options::replace);
    const fs::path mods = dir / "mods";
    fs::create_directories(mods);
    fs::permissions(mods, fs::perms::all, fs::perm_options::replace);
    const fs::path mod = mods / "@mod";

    // The expected text names the file through the mod link, not through the copy path.
    const std::string expected = get_admin_error(
        "file/directory is read-only and cannot be changed", (mod / "locked.pbo").string());
    EXPECT_EQ(test::run_unprivileged([&] {
                  try {
                      symlink_mod(mod.string(), copy.string(), not_asked);
                  } catch (const AdminRequiredError& e) {
                      return e.what() == expected;
                  }
                  return false;
              }),
              true);
    // Nothing is left at the mod path after the failure.
    EXPECT_FALSE(fs::exists(fs::symlink_status(mod)));
    EXPECT_EQ(read_file(copy / "locked.pbo"), "locked");
}

}  // namespace
}  // namespace veltmark
