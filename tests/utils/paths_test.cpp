/*
 * Tests the path helpers. Protected folders are mapped into a per-user VirtualStore. The local
 * user and launcher directories are found from a ProcessEnvironment. Writability of folders and
 * files is probed, broken directory links are detected, and nested folders are created. env_of
 * builds environments from a map, so no result depends on the real process environment.
 * run_unprivileged repeats permission checks as a user without rights.
 */
#include "utils/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "config/launcher_configuration.h"
#include "platform/virtual_store.h"
#include "support/as_other_user.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace veltmark {

using test::run_unprivileged;
using test::TempDir;
using test::write_file;

namespace {

// The environment a process with these variables would find at its start.
ProcessEnvironment env_of(const std::map<std::string, std::string>& values) {
    // The lookup returns nullopt for a name not in the map, so an unset variable stays distinct
    // from one set to an empty text.
    return ProcessEnvironment::from(
        [&values](const std::string& name) -> std::optional<std::string> {
            auto it = values.find(name);
            if (it == values.end()) return std::nullopt;
            return it->second;
        });
}

const std::string& settings_directory() {
    // Uses the build's configured settings directory, so the expected launcher folder names follow
    // that configuration.
    return compiled_launcher_config().settings_directory;
}

}  // namespace

TEST(VirtualStore, MapsProtectedFoldersIntoTheStore) {
    const std::string local = "/home/u/AppData/Local";
    struct Case {
        std::map<std::string, std::string> env;
        std::string real;
        std::optional<std::string> mapped;
    };
    // A real path under a protected root maps to local/VirtualStore, then the root's last
    // component, then the rest of the path. In the fourth case both roots match. The result keeps
    // "Drive/Windows", which means the ProgramW6432 root "/Drive" was used, so it comes before
    // SYSTEMROOT in the fixed order. Paths outside every root, or an empty environment, map to
    // nothing.
    for (const Case& c : std::vector<Case>{
             {{{"PROGRAMFILES", "/Drive/Program Files"}},
              "/Drive/Program Files/Arma 3/VeltmarkMods/x.txt",
              local + "/VirtualStore/Program Files/Arma 3/VeltmarkMods/x.txt"},
             // Caseless prefix, the rest keeps its own case.
             {{{"PROGRAMFILES", "/drive/program files"}},
              "/Drive/Program Files/Arma 3/x.txt",
              local + "/VirtualStore/program files/Arma 3/x.txt"},
             // A bare drive has no last component.
             {{{"SYSTEMDRIVE", "C:"}}, "C:/Games/x.txt", local + "/VirtualStore/Games/x.txt"},
             // The first matching variable in the fixed order wins.
             {{{"SYSTEMROOT", "/Drive/Windows"}, {"ProgramW6432", "/Drive"}},
              "/Drive/Windows/x.ini",
              local + "/VirtualStore/Drive/Windows/x.ini"},
             {{{"PROGRAMFILES", "/Drive/Program Files"}}, "/home/u/mods/x.txt", std::nullopt},
             {{}, "/Drive/Program Files/x", std::nullopt},
         }) {
        EXPECT_EQ(virtual_store_path(c.real, local, env_of(c.env)), c.mapped) << c.real;
    }
}

// A file is diverted only when its store copy exists, so the check is repeated before and after
// that copy is written.
TEST(VirtualStore, AFileIsDivertedOnlyWhenItsStoreCopyExists) {
    TempDir dir;
    write_file(dir / "Program Files/Arma 3/x.txt", "game");
    auto env = env_of({{"LOCALAPPDATA", (dir / "Local").string()},
                       {"PROGRAMFILES", (dir / "Program Files").string()}});
    const std::string file = (dir / "Program Files/Arma 3/x.txt").string();
    EXPECT_FALSE(is_file_in_virtual_store(file, env));
    write_file(dir / "Local/VirtualStore/Program Files/Arma 3/x.txt", "diverted");
    EXPECT_TRUE(is_file_in_virtual_store(file, env));
    // The system's own VirtualStore, here: nothing is ever diverted.
    EXPECT_FALSE(is_file_in_virtual_store(file, platform::virtual_store_environment()));
}

TEST(LocalUserDirectory, FollowsLocalAppDataElseTheXdgDataHome) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string local;
    };
    // The order tried is LOCALAPPDATA, then an absolute XDG_DATA_HOME, then HOME/.local/share. An
    // empty value counts as unset.
    const std::vector<Case> cases = {
        {{{"LOCALAPPDATA", "/data/local"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}},
         "/data/local"},
        // Set but empty is unset, never a folder relative to the current one.
        {{{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg"},
        {{{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg"},
        {{{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}},
         "/home/u/.local/share"},
        // The XDG convention ignores a relative path.
        {{{"XDG_DATA_HOME", "relative/data"}, {"HOME", "/home/u"}}, "/home/u/.local/share"},
        {{{"HOME", "/home/u"}}, "/home/u/.local/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.env));
        // The {"x"} part is appended as a subfolder of the local directory.
        EXPECT_EQ(get_local_user_directory(env_of(c.env), {"x"}), c.local + "/x");
        EXPECT_EQ(get_launcher_directory(env_of(c.env), settings_directory()),
                  c.local + "/Veltmark Launcher");
    }
    EXPECT_EQ(get_user_documents_directory(env_of({{"HOME", "/home/u"}})), "/home/u/Documents");
}

TEST(LauncherFolders, AreFoundOnceUnderTheLocalUserDirectory) {
    const LauncherFolders folders =
        find_launcher_folders(env_of({{"LOCALAPPDATA", "/data"}}), settings_directory());
    EXPECT_EQ(folders.launcher_directory, "/data/Veltmark Launcher");
    EXPECT_EQ(folders.settings_file(), "/data/Veltmark Launcher/config.json");
    EXPECT_EQ(folders.log_file(), "/data/Veltmark Launcher/launcher.log");
    EXPECT_EQ(folders.metadata_directory(), "/data/Veltmark Launcher/mods_metadata");
    // The key lives apart from the launcher directory and its config.json.
    EXPECT_EQ(folders.key_file, "/data/Veltmark Launcher Keys/user.key");
    // Given the base folder directly, launcher_folders_under yields the same folders as the
    // environment lookup.
    const LauncherFolders under = launcher_folders_under("/data", settings_directory());
    EXPECT_EQ(under.launcher_directory, folders.launcher_directory);
    EXPECT_EQ(under.key_file, folders.key_file);
}

TEST(Writability, DirectoriesAndFiles) {
    TempDir dir;
    write_file(dir / "file.txt", "content");
    fs::create_directory(dir / "locked");
    // locked is owner rwx and only r-x for group and others, so its owner can still write to it at
    // this point.
    fs::permissions(dir / "locked", fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::others_read | fs::perms::group_exec |
                                        fs::perms::others_exec);
    EXPECT_TRUE(is_dir_writable(dir.str()));
    EXPECT_FALSE(is_dir_writable((dir / "missing").string()));
    EXPECT_FALSE(is_dir_writable((dir / "file.txt").string()));
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
    // The probe file never stays behind.
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++entries;
    // Only file.txt and locked remain: no probe file is left by the checks above.
    EXPECT_EQ(entries, 2);

    // Probing a file for writability leaves its content unchanged.
    EXPECT_TRUE(is_file_writable((dir / "file.txt").string()));
    EXPECT_EQ(test::read_file(dir / "file.txt"), "content");
    EXPECT_FALSE(is_file_writable((dir / "missing.txt").string()));
    EXPECT_FALSE(is_file_writable(dir.str()));

    // Refusals as a user without rights on root's (or our own read-only) entries.
    fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::group_exec,
                    fs::perm_options::add);
    fs::permissions(dir / "file.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string locked = (dir / "locked").string(), file = (dir / "file.txt").string();
    // As non-root, the owner also loses write on locked.
    if (geteuid() != 0)
        fs::permissions(dir / "locked", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(run_unprivileged([&] { return is_dir_writable(locked); }), false);
    EXPECT_EQ(run_unprivileged([&] { return is_file_writable(file); }), false);
}

// Only a directory link whose target is missing counts as broken. A live link, a real folder, a
// file and a missing path all do not.
TEST(BrokenJunction, OnlyALinkWhoseTargetIsGone) {
    TempDir dir;
    fs::create_directories(dir / "target");
    fs::create_directories(dir / "private/inner");
    fs::create_directory_symlink(dir / "target", dir / "link");
    fs::create_directory_symlink(dir / "gone", dir / "dangling");
    fs::create_directory_symlink(dir / "private/inner", dir / "private_link");
    write_file(dir / "file.txt", "x");
    EXPECT_FALSE(is_broken_junction((dir / "link").string()));
    EXPECT_TRUE(is_broken_junction((dir / "dangling").string()));
    EXPECT_FALSE(is_broken_junction((dir / "target").string()));
    EXPECT_FALSE(is_broken_junction((dir / "file.txt").string()));
    EXPECT_FALSE(is_broken_junction((dir / "nothing").string()));
    fs::remove(dir / "target");
    // Removing the target turns the live link into a broken one.
    EXPECT_TRUE(is_broken_junction((dir / "link").string()));

    // A folder the user may not list is not broken.
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    // private and its inner folder become owner-only, so the unprivileged user cannot see whether
    // the link's target exists.
    fs::permissions(dir / "private", fs::perms::owner_all);
    fs::permissions(dir / "private/inner", fs::perms::owner_all);
    const std::string link = (dir / "private_link").string();
    EXPECT_EQ(run_unprivileged([&] { return is_broken_junction(link); }), false);
}

TEST(MkdirP, CreatesParentsAcceptsExistingRefusesFiles) {
    TempDir dir;
    mkdir_p((dir / "a/b/c").string());
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    EXPECT_NO_THROW(mkdir_p((dir / "a/b").string()));
    write_file(dir / "f", "x");
    // Creating a folder through a regular file, or at the path of one, throws filesystem_error.
    EXPECT_THROW(mkdir_p((dir / "f/sub").string()), fs::filesystem_error);
    EXPECT_THROW(mkdir_p((dir / "f").string()), fs::filesystem_error);
}

}  // namespace veltmark
