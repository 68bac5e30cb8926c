/*
 * Checks the Windows link helpers, which make and read junctions. Plain entries are not links,
 * missing paths raise system errors, and a taken or parentless link place is refused. Junctions
 * lead to an absolute target even when the name holds shell characters, readlink reads one step of
 * a chain, and a junction whose target is gone is broken yet listed as a folder. Tests that need
 * real reparse points skip under Wine, and one test runs only under Wine to check the refusal.
 */
#include "platform/junction.h"

#include <gtest/gtest.h>

#include <system_error>

#include "platform/directory_listing.h"
#include "platform/file_identity.h"
#include "platform/windows/wide_text.h"
#include "windows_test_support.h"

namespace veltmark::platform {
namespace {

using test::TempFolder;

// These are the values of the Windows codes ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND,
// compared against the raw error value below.
constexpr int FILE_NOT_FOUND = 2;
constexpr int PATH_NOT_FOUND = 3;

// The macro expands to an unbraced if statement, so it must stand alone as the first statement of
// a test; GTEST_SKIP then returns from the test body.
#define SKIP_UNLESS_REAL_WINDOWS()  \
    if (test::running_under_wine()) \
    GTEST_SKIP() << "Wine refuses reparse points (error 50): needs a Windows machine"

TEST(Junction, PlainEntriesAreNoLinks) {
    TempFolder dir;
    test::make_folder(dir / "folder");
    test::write_whole_file(dir / "file.txt", "x");
    EXPECT_FALSE(islink(dir / "folder"));
    EXPECT_FALSE(islink(dir / "file.txt"));
    EXPECT_FALSE(is_broken_link(dir / "folder"));
    EXPECT_FALSE(is_broken_link(dir / "file.txt"));
    // Unlike islink, is_broken_link answers false for a missing path instead of throwing.
    EXPECT_FALSE(is_broken_link(dir / "missing"));
    EXPECT_THROW(readlink(dir / "folder"), NotALinkError);
    try {
        islink(dir / "missing");
        ADD_FAILURE() << "a missing path has no attributes";
    } catch (const std::system_error& e) {
        // Either not-found code is accepted, but it must come from system_category so that it
        // keeps the raw Windows number.
        EXPECT_TRUE(e.code().value() == FILE_NOT_FOUND || e.code().value() == PATH_NOT_FOUND)
            << e.what();
        EXPECT_EQ(e.code().category(), std::system_category());
    }
    EXPECT_THROW(readlink(dir / "missing"), std::system_error);
}

// Where the file system refuses reparse points (Wine, FAT drives) the caller
// gets the system's error and no folder is left at the link's place.
TEST(Junction, RefusalIsReportedAndLeavesNothingBehind) {
    // This is the inverse of SKIP_UNLESS_REAL_WINDOWS: the refusal can only be seen where reparse
    // points are refused.
    if (!test::running_under_wine())
        GTEST_SKIP() << "this system makes junctions; the refusal shows under Wine";
    TempFolder dir;
    test::make_folder(dir / "target");
    try {
        create_symlink(dir / "@mod", dir / "target");
        FAIL() << "Wine made a junction";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ERROR_NOT_SUPPORTED) << e.what();
        // The message must name both the refusal and the link's place.
        EXPECT_NE(std::string(e.what()).find("refuses junctions"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("@mod"), std::string::npos) << e.what();
    }
    // INVALID_FILE_ATTRIBUTES shows that no entry, not even an empty folder, remains at the link's
    // place.
    EXPECT_EQ(::GetFileAttributesW(win::widen(dir / "@mod").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Junction, TakenLinkPlaceIsRefused) {
    TempFolder dir;
    test::make_folder(dir / "target");
    test::make_folder(dir / "taken");
    test::write_whole_file(dir / "taken\\keep.txt", "keep");
    EXPECT_THROW(create_symlink(dir / "taken", dir / "target"), std::system_error);
    EXPECT_EQ(test::read_whole_file(dir / "taken\\keep.txt"), "keep");
    EXPECT_THROW(create_symlink(dir / "no\\parent", dir / "target"), std::system_error);
}

TEST(Junction, LeadsToItsTargetUnderAnAbsoluteName) {
    SKIP_UNLESS_REAL_WINDOWS();
    TempFolder dir;
    test::make_folder(dir / "copy");
    test::write_whole_file(dir / "copy\\a.pbo", "data");
    const std::string name = "@Mods (x86) & more ^ %PATH%";
    // The target "copy\..\copy" must be stored collapsed to dir/copy, as readlink shows next.
    create_symlink(dir / name, dir / "copy\\..\\copy");
    EXPECT_TRUE(islink(dir / name));
    EXPECT_EQ(readlink(dir / name), dir / "copy");
    EXPECT_EQ(test::read_whole_file(dir / (name + "\\a.pbo")), "data");
    // Matching identities show that going through the junction reaches the very folder it names.
    EXPECT_EQ(file_identity(dir / name), file_identity(dir / "copy"));
    EXPECT_FALSE(is_broken_link(dir / name));
}

TEST(Junction, OnlyTheFirstLinkOfAChainIsRead) {
    SKIP_UNLESS_REAL_WINDOWS();
    TempFolder dir;
    test::make_folder(dir / "final");
    // Here create_symlink makes both links of the chain, so the chain consists of junctions only.
    create_symlink(dir / "middle", dir / "final");
    create_symlink(dir / "first", dir / "middle");
    EXPECT_EQ(readlink(dir / "first"), dir / "middle");
    EXPECT_EQ(readlink(dir / "middle"), dir / "final");
}

TEST(Junction, JunctionWhoseTargetIsGoneIsBrokenAndListedAsADirectory) {
    SKIP_UNLESS_REAL_WINDOWS();
    TempFolder dir;
    test::make_folder(dir / "target");
    create_symlink(dir / "link", dir / "target");
    // The target is still empty, so RemoveDirectoryW succeeds and leaves the junction pointing
    // nowhere.
    ASSERT_TRUE(::RemoveDirectoryW(win::widen(dir / "target").c_str()));
    EXPECT_TRUE(islink(dir / "link"));
    EXPECT_TRUE(is_broken_link(dir / "link"));
    // readlink still returns the stored target after that target is gone.
    EXPECT_EQ(readlink(dir / "link"), dir / "target");
    std::vector<std::string> dirs, files;
    std::error_code ec;
    ASSERT_TRUE(list_directory(dir.path(), dirs, files, ec));
    // Even while broken, the junction is listed among the folders and not among the files.
    EXPECT_EQ(dirs, std::vector<std::string>{"link"});
    EXPECT_TRUE(files.empty());
}

}  // namespace
}  // namespace veltmark::platform
