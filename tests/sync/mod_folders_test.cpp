/*
 * Checks the filesystem helpers that prepare mod folders: the administrator error text, adding an
 * owner's write bit, creating directories, removing links whose target is gone, and clearing or
 * walking a mod folder before use. Plain tests work inside a temporary directory. AsOtherUser
 * tests need root: they hand chosen entries to another uid with lchown and run the operation
 * unprivileged. fails_unprivileged then passes only when the operation throws an
 * AdminRequiredError whose text equals get_admin_error for the expected reason and path. Several
 * tests also assert the exact log lines or check that a link's target is never touched.
 */
#include "sync/mod_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/as_other_user.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "sync/admin_required_error.h"

namespace fs = std::filesystem;

namespace veltmark {
namespace {

using test::LogCapture;
using test::read_file;
using test::TempDir;
using test::write_file;

// Used as both the uid and the gid passed to lchown when handing an entry over.
constexpr uid_t kNobody = 65534;

// Reads the entry's own mode with symlink_status, so a link is judged by itself and not by its
// target.
bool owner_writable(const fs::path& path) {
    return (fs::symlink_status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// Replace sets the mode to exactly perms, which the exact-mode assertions below rely on.
void set_mode(const fs::path& path, fs::perms perms) {
    fs::permissions(path, perms, fs::perm_options::replace);
}

// Runs the operation as an unprivileged user; true when it failed with exactly
// the admin text of that reason and path.
std::optional<bool> fails_unprivileged(const std::function<void()>& operation,
                                       std::string_view reason, const fs::path& path) {
    // The expected text is built before switching users, from the same helper the code under test
    // is expected to use.
    const std::string expected = get_admin_error(reason, path.string());
    // The lambda returns false when the operation does not throw, or throws an admin error with
    // other text. Comparing the optional with true also fails when it holds no value.
    return test::run_unprivileged([&] {
        try {
            operation();
        } catch (const AdminRequiredError& e) {
            return e.what() == expected;
        }
        return false;
    });
}

// Folders that the unprivileged user may enter; what they hold stays root's.
class AsOtherUser : public ::testing::Test {
  protected:
    // The temporary folder is root's. Adding others_exec lets the unprivileged user reach the
    // entries inside it without being able to list or change the folder itself.
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to hand entries to another user";
        fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    }
    // lchown changes the owner of a link itself, never of its target.
    void give_to_nobody(const fs::path& path) {
        ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0) << path;
    }
    TempDir dir;
};

TEST(AdminError, TextNamesTheReasonAndThePath) {
    EXPECT_EQ(get_admin_error("directory is not writable", "C:\\Arma 3\\Mods\\@ACE"),
              "\n"
              "Error: directory is not writable:\n"
              "C:\\Arma 3\\Mods\\@ACE\n"
              "\n"
              "Please fix the file permissions before continuing.\n"
              "\n"
              "This may also happen if the file is open by another program.\n"
              "Make sure that Steam is NOT updating files right now. Otherwise, wait\n"
              "until Steam finishes updating files and retry.\n"
              "\n"
              "If not, running the launcher as Administrator may help (not recommended).\n"
              "\n"
              "If you reinstalled your system lately, "
              "[ref=https://support.microsoft.com/en-us/help/308421][color=3572b0]you may need "
              "to fix files ownership.[/color][/ref]\n");
}

// Each of the three entries lacks owner_write in its own mode. The link's target lacks it too, to
// show that the target is not touched.
TEST(SetNodeReadWrite, AddsTheOwnersWriteBitToTheEntryItself) {
    TempDir dir;
    write_file(dir / "ro.txt", "x");
    write_file(dir / "target.txt", "x");
    fs::create_directories(dir / "ro_dir");
    // group_read is kept so the exact-mode check at 349 proves that only owner_write was added.
    set_mode(dir / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
    set_mode(dir / "target.txt", fs::perms::owner_read);
    set_mode(dir / "ro_dir", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_symlink(dir / "target.txt", dir / "link.txt");

    LogCapture log;
    for (const char* name : {"ro.txt", "ro_dir", "link.txt"})
        set_node_read_write((dir / name).string());
    EXPECT_EQ(fs::status(dir / "ro.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(owner_writable(dir / "ro_dir"));
    // A link is looked at as a link: its target keeps its mode.
    EXPECT_FALSE(owner_writable(dir / "target.txt"));
    // Only the file and the directory are logged; the link produces no line.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Integrity: Setting write bit to file: " + (dir / "ro.txt").string(),
                               "Integrity: Setting write bit to file: " + (dir / "ro_dir").string(),
                           }));
}

// A missing path is logged as two lines and does not throw.
TEST(SetNodeReadWrite, MissingPathIsOnlyLogged) {
    TempDir dir;
    LogCapture log;
    EXPECT_NO_THROW(set_node_read_write((dir / "missing").string()));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Torrent_utils: exception",
                                                     "Torrent_utils: file not found"}));
    // Any other failure to look at the path goes through.
    write_file(dir / "file", "x");
    // A path below a regular file fails for another reason than a missing entry, so
    // filesystem_error reaches the caller.
    EXPECT_THROW(set_node_read_write((dir / "file" / "below").string()), fs::filesystem_error);
}

// The file is root's and read-only, so the unprivileged user cannot add a write bit. The reason is
// the read-only text, and the mode stays unchanged.
TEST_F(AsOtherUser, ReadOnlyEntryOfAnotherOwnerIsAnAdminError) {
    write_file(dir / "root.txt", "x");
    set_mode(dir / "root.txt", fs::perms::owner_read | fs::perms::others_read);
    EXPECT_EQ(
        fails_unprivileged([&] { set_node_read_write((dir / "root.txt").string()); },
                           "file/directory is read-only and cannot be changed", dir / "root.txt"),
        true);
    EXPECT_FALSE(owner_writable(dir / "root.txt"));
}

// The broken link "mods" must become a real directory and not be followed, so its target "gone"
// must not appear.
TEST(EnsureDirectoryExists, ReplacesABrokenLinkAndCreatesParents) {
    TempDir dir;
    fs::create_directory_symlink(dir / "gone", dir / "mods");
    LogCapture log;
    ensure_directory_exists((dir / "mods").string());
    ensure_directory_exists((dir / "a" / "b" / "c").string());
    // A directory that already exists is accepted without an error or a log line.
    ensure_directory_exists((dir / "a" / "b").string());  // already there
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / "mods")));
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    // Exactly one log line is expected, for the broken link. Creating nested parents logs nothing.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"torrent_utils: Removing potentially broken "
                                                    "Junction: " +
                                                    (dir / "mods").string()});

    // A working link is left as it is.
    fs::create_directory_symlink(dir / "a", dir / "link");
    ensure_directory_exists((dir / "link").string());
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
}

// A regular file at the directory path is refused, and its contents are left intact.
TEST(EnsureDirectoryExists, AFileInTheWayIsAnAdminError) {
    TempDir dir;
    write_file(dir / "mods", "not a folder");
    try {
        ensure_directory_exists((dir / "mods").string());
        ADD_FAILURE();
    } catch (const AdminRequiredError& e) {
        EXPECT_EQ(e.what(), get_admin_error("directory cannot be created or is not valid",
                                            (dir / "mods").string()));
    }
    EXPECT_EQ(read_file(dir / "mods"), "not a folder");
}

// The parent is the unprivileged user's own, so that user may chmod it. The directory is created
// after the write bit is added, and the parent stays writable afterwards.
TEST_F(AsOtherUser, EnsureDirectoryExistsMakesItsOwnParentWritableOnce) {
    // The user's own read-only folder: made writable, then the directory is made.
    fs::create_directories(dir / "own");
    give_to_nobody(dir / "own");
    set_mode(dir / "own", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(test::run_unprivileged([&] {
                  ensure_directory_exists((dir / "own" / "mods").string());
                  return fs::is_directory(dir / "own" / "mods");
              }),
              true);
    EXPECT_TRUE(owner_writable(dir / "own"));

    // Root's folder stays closed.
    fs::create_directories(dir / "root");
    EXPECT_EQ(
        fails_unprivileged([&] { ensure_directory_exists((dir / "root" / "mods").string()); },
                           "directory cannot be created or is not valid", dir / "root" / "mods"),
        true);
}

// Every kind of entry goes through the same call: a real folder, a file, a working link, a broken
// link and a missing path. Only the broken link is removed, and a missing path is no error.
TEST(RemoveBrokenJunction, RemovesOnlyALinkWhoseTargetIsGone) {
    TempDir dir;
    write_file(dir / "target" / "keep.txt", "keep");
    write_file(dir / "file.txt", "file");
    fs::create_directory_symlink(dir / "target", dir / "good");
    fs::create_directory_symlink(dir / "gone", dir / "broken");
    for (const char* name : {"target", "file.txt", "good", "broken", "missing"})
        remove_broken_junction((dir / name).string());
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "broken")));
    EXPECT_TRUE(fs::is_symlink(dir / "good"));
    EXPECT_EQ(read_file(dir / "target" / "keep.txt"), "keep");
    EXPECT_EQ(read_file(dir / "file.txt"), "file");
}

// The broken link is in root's folder, so the unprivileged user cannot remove it. The admin error
// names the link, and the link survives.
TEST_F(AsOtherUser, BrokenLinkThatCannotBeRemovedIsAnAdminError) {
    fs::create_directories(dir / "root");
    fs::create_directory_symlink(dir / "gone", dir / "root" / "@mod");
    EXPECT_EQ(fails_unprivileged([&] { remove_broken_junction((dir / "root" / "@mod").string()); },
                                 "file/directory cannot be created or is not valid",
                                 dir / "root" / "@mod"),
              true);
    EXPECT_TRUE(fs::is_symlink(dir / "root" / "@mod"));
}

// For a new mod only the parent folders are created. The mod folder itself is left absent, shown
// by symlink_status finding nothing.
TEST(PrepareModDirectory, NewModGetsItsParentsButNoFolder) {
    TempDir dir;
    const fs::path mod = dir / "Arma 3" / "Mods" / "@mod";
    prepare_mod_directory(mod.string());
    EXPECT_TRUE(fs::is_directory(mod.parent_path()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(mod)));
}

// A broken link, a file, and a link to a file cannot serve as the mod folder, and each is removed.
TEST(PrepareModDirectory, ClearsWhatCannotServeAsTheModFolder) {
    TempDir dir;
    write_file(dir / "elsewhere.txt", "not ours");
    fs::create_directories(dir / "mods");
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"@broken_link", [&](const fs::path& p) { fs::create_directory_symlink(dir / "gone", p); }},
        {"@file", [](const fs::path& p) { write_file(p, "x"); }},
        {"@file_link", [&](const fs::path& p) { fs::create_symlink(dir / "elsewhere.txt", p); }},
    };
    for (const auto& c : cases) {
        const fs::path mod = dir / "mods" / c.name;
        c.make(mod);
        prepare_mod_directory(mod.string());
        EXPECT_FALSE(fs::exists(fs::symlink_status(mod))) << c.name;
    }
    // Nothing was followed out of the mods directory.
    EXPECT_EQ(read_file(dir / "elsewhere.txt"), "not ours");
    EXPECT_FALSE(fs::exists(dir / "gone"));
}

// The mod folder is a link to a copy that holds a read-only file, a read-only folder and a broken
// inner link.
TEST(PrepareModDirectory, LinkedCopyIsKeptAndMadeWritable) {
    TempDir dir;
    const fs::path copy = dir / "copy" / "@mod";
    write_file(copy / "addons" / "a.pbo", "a");
    write_file(copy / "keys" / "k.bikey", "k");
    fs::create_directory_symlink(dir / "gone", copy / "broken inner");
    set_mode(copy / "addons" / "a.pbo", fs::perms::owner_read);
    set_mode(copy / "keys", fs::perms::owner_read | fs::perms::owner_exec);
    const fs::path mod = dir / "mods" / "@mod";
    fs::create_directories(mod.parent_path());
    fs::create_directory_symlink(copy, mod);

    // Without the walk the copy is left as it is.
    prepare_mod_directory(mod.string(), false);
    EXPECT_TRUE(fs::is_symlink(mod));
    EXPECT_FALSE(owner_writable(copy / "addons" / "a.pbo"));

    LogCapture log;
    // With the default walk, entries in the linked copy get write bits through the top-level link.
    prepare_mod_directory(mod.string());
    EXPECT_TRUE(fs::is_symlink(mod));
    EXPECT_TRUE(owner_writable(copy / "addons" / "a.pbo"));
    EXPECT_TRUE(owner_writable(copy / "keys"));
    EXPECT_EQ(read_file(copy / "addons" / "a.pbo"), "a");
    // The broken link inside became an empty real directory.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(copy / "broken inner")));
    EXPECT_TRUE(fs::is_empty(copy / "broken inner"));
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_TRUE(log.contains(
        "Torrent_utils: Checking read-write file access in directory: " + mod.string() + "."));
}

// Links inside a mod folder are looked at as links: the preparation never
// walks into them and never changes a permission through them.
TEST(PrepareModDirectory, LinksInsideTheModFolderAreNeverFollowed) {
    TempDir dir;
    const fs::path elsewhere = dir / "elsewhere";
    write_file(elsewhere / "data" / "ro.txt", "x");
    write_file(elsewhere / "file.txt", "x");
    const fs::perms read_only = fs::perms::owner_read;
    set_mode(elsewhere / "data" / "ro.txt", read_only);
    set_mode(elsewhere / "file.txt", read_only);
    const fs::path mod = dir / "mods" / "@mod";
    write_file(mod / "addons" / "a.pbo", "a");
    set_mode(mod / "addons" / "a.pbo", read_only);
    fs::create_directory_symlink(elsewhere / "data", mod / "addons" / "linked");
    fs::create_symlink(elsewhere / "file.txt", mod / "file_link");

    prepare_mod_directory(mod.string());
    EXPECT_TRUE(owner_writable(mod / "addons" / "a.pbo"));
    EXPECT_FALSE(owner_writable(elsewhere / "data" / "ro.txt"));
    EXPECT_FALSE(owner_writable(elsewhere / "file.txt"));
    EXPECT_TRUE(fs::is_symlink(mod / "addons" / "linked"));
    EXPECT_TRUE(fs::is_symlink(mod / "file_link"));
}

// Root's mods folder, without write access for others, fails before the mod folder is made. The
// error names the mods folder, not "@m".
TEST_F(AsOtherUser, PrepareModDirectoryNamesWhatIsNotWritable) {
    // The mods directory belongs to root.
    fs::create_directories(dir / "root_mods");
    EXPECT_EQ(
        fails_unprivileged([&] { prepare_mod_directory((dir / "root_mods" / "@m").string()); },
                           "directory is not writable", dir / "root_mods"),
        true);
    // A file of root's where the mod folder belongs.
    write_file(dir / "root_mods" / "@file", "x");
    EXPECT_EQ(fails_unprivileged(
                  [&] { prepare_mod_directory((dir / "root_mods" / "@file").string()); },
                  "file/directory cannot be created or is not valid", dir / "root_mods" / "@file"),
              true);
    EXPECT_EQ(read_file(dir / "root_mods" / "@file"), "x");

    // The user's own mod folder holding root's entries.
    const fs::path mods = dir / "mods";
    fs::create_directories(mods);
    // The mods folder and each mod folder belong to the unprivileged user, while each entry inside
    // stays root's. Each failure is then caused by that one entry.
    give_to_nobody(mods);
    // Each entry gives its own reason: a root file, a root file that is read-only for everyone,
    // and a root directory.
    const struct {
        const char* entry;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"file.pbo", [](const fs::path& p) { write_file(p, "x"); }, "file is not writable"},
        {"ro.pbo",
         [](const fs::path& p) {
             write_file(p, "x");
             set_mode(p, fs::perms::owner_read | fs::perms::others_read);
         },
         "file/directory is read-only and cannot be changed"},
        {"addons", [](const fs::path& p) { fs::create_directories(p); },
         "directory is not writable"},
    };
    for (const auto& c : cases) {
        const fs::path mod = mods / (std::string("@") + c.entry);
        fs::create_directories(mod);
        give_to_nobody(mod);
        c.make(mod / c.entry);
        // The error names the root-owned entry inside the mod folder, not the mod folder itself.
        EXPECT_EQ(fails_unprivileged([&] { prepare_mod_directory(mod.string()); }, c.reason,
                                     mod / c.entry),
                  true)
            << c.entry;
    }
}

}  // namespace
}  // namespace veltmark
