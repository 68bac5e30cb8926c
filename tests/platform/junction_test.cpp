/*
 * Exercises the POSIX link helpers islink, readlink and create_symlink against real directory
 * symlinks in a temporary folder. Each test builds its entries with std::filesystem, then checks
 * how the helpers tell links from plain entries, which single step of a chain readlink returns,
 * that created links store an absolute target, that names reach the system without shell
 * interpretation, and that a taken or parentless link place raises std::system_error.
 */
#include "platform/junction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace veltmark::platform {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

TEST(Junction, TellsLinksFromDirectoriesAndFiles) {
    TempDir dir;
    fs::create_directories(dir / "copy");
    write_file(dir / "file.txt", "x");
    fs::create_directory_symlink(dir / "copy", dir / "link");
    // A link to a path that does not exist still counts as a link, because islink looks at the
    // entry itself and not at what it leads to.
    fs::create_directory_symlink(dir / "gone", dir / "broken");

    EXPECT_TRUE(islink((dir / "link").string()));
    EXPECT_TRUE(islink((dir / "broken").string()));
    EXPECT_FALSE(islink((dir / "copy").string()));
    EXPECT_FALSE(islink((dir / "file.txt").string()));
    // For a missing path, islink must throw rather than return false, and the error code must
    // compare equal to no_such_file_or_directory.
    try {
        islink((dir / "missing").string());
        ADD_FAILURE() << "a missing path has no attributes";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
}

TEST(Junction, ReadsOnlyTheFirstLinkOfAChain) {
    TempDir dir;
    fs::create_directories(dir / "final");
    fs::create_directory_symlink(dir / "final", dir / "middle");
    // create_symlink takes the link's place first and the target second, the reverse of the
    // std::filesystem call above.
    create_symlink((dir / "first").string(), (dir / "middle").string());

    // readlink follows one step only: "first" gives "middle", not "final".
    EXPECT_EQ(readlink((dir / "first").string()), (dir / "middle").string());
    EXPECT_EQ(readlink((dir / "middle").string()), (dir / "final").string());
    EXPECT_THROW(readlink((dir / "final").string()), NotALinkError);
    EXPECT_THROW(readlink((dir / "missing").string()), std::system_error);
}

TEST(Junction, CreatedLinksLeadToTheTargetUnderAnAbsoluteName) {
    TempDir dir;
    write_file(dir / "copy" / "addons" / "a.pbo", "data");
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    // Both names are relative here, and "sub" does not exist, yet the check below expects the
    // stored target to be dir/copy: the target is made absolute and "sub/.." is collapsed by name.
    create_symlink("link", "sub/../copy");
    // The working directory is put back before any expectation runs, so a failure cannot leave
    // later tests inside the temporary folder.
    fs::current_path(previous);

    EXPECT_EQ(readlink((dir / "link").string()), (dir / "copy").string());
    EXPECT_EQ(read_file(dir / "link" / "addons" / "a.pbo"), "data");
}

TEST(Junction, NamesWithShellCharactersAreTakenAsTheyAre) {
    TempDir dir;
    // Each name holds characters that a POSIX or Windows shell would treat specially, so a file
    // named pwned would show that a name had been run through a shell.
    for (const std::string name : {"Mods (x86) & more", "a^b^^c", "semi;colon $(touch pwned) `id`",
                                   "quote\"s 'and' %PATH%"}) {
        const fs::path target = dir / ("target " + name);
        const fs::path link = dir / ("@" + name);
        fs::create_directories(target);
        create_symlink(link.string(), target.string());
        EXPECT_EQ(readlink(link.string()), target.string()) << name;
        EXPECT_TRUE(fs::equivalent(link, target)) << name;
    }
    // Both the temporary folder and the test's working directory are checked, since a shell could
    // have run in either.
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST(Junction, CreatingOverAnExistingEntryFails) {
    TempDir dir;
    fs::create_directories(dir / "target");
    fs::create_directories(dir / "taken");
    write_file(dir / "taken" / "keep.txt", "keep");
    EXPECT_THROW(create_symlink((dir / "taken").string(), (dir / "target").string()),
                 std::system_error);
    // The failed call must leave the existing folder and its contents as they were.
    EXPECT_EQ(read_file(dir / "taken" / "keep.txt"), "keep");
    // A link whose parent folder is missing is an error; the parent is not created.
    EXPECT_THROW(create_symlink((dir / "no" / "parent").string(), (dir / "target").string()),
                 std::system_error);
}

}  // namespace
}  // namespace veltmark::platform
