/*
 * Tests check_mod_directories, which judges the mod folders that a list of relative file paths
 * lies in under a base directory, and check_files_mtime_correct, which compares recorded sizes and
 * modification times with what is on disk. The action string decides what happens to each entry
 * the list does not name. Under warn it is logged and the answer is false, under remove it is
 * deleted, and under ignore it is passed over. The ModDirectoryCheck fixture builds one listed mod
 * next to a neighbouring mod and a loose file, so every test can also show that nothing outside
 * the judged mod is touched. LogCapture records the log, and lines are compared whole, so the
 * wording of each message is part of the contract.
 */
#include "sync/integrity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "support/as_other_user.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "sync/safe_removal.h"
#include "utils/file_hashing.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::TempDir;
using test::write_file;

// The listed files of one mod, relative to the base directory. The folders they imply (@mod,
// @mod/addons, @mod/keys) count as listed directories, so only entries beyond these are
// superfluous.
const std::vector<std::string> kModFiles = {"@mod/addons/a.pbo", "@mod/addons/b.pbo",
                                            "@mod/mod.cpp", "@mod/keys/k.bikey"};

// Matches a whole captured line rather than a substring, so a longer message that begins the same
// way does not pass.
bool has_line(const LogCapture& log, const std::string& line) {
    const auto lines = log.lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A mods directory holding the mod exactly as listed, beside a neighbour.
class ModDirectoryCheck : public ::testing::Test {
  protected:
    // Each listed file gets content derived from its name, so checksum tests hash distinct data.
    // The neighbour mod and loose file lie outside @mod and must survive every action.
    void SetUp() override {
        for (const auto& file : kModFiles) write_file(base_ / file, "content of " + file);
        write_file(base_ / "@other/o.pbo", "neighbour");
        write_file(base_ / "loose.txt", "loose");
    }
    std::string base() const { return base_.str(); }
    fs::path at(const std::string& rel) const { return base_ / rel; }
    // Uses symlink_status so that a link counts by itself: a link whose target is gone still
    // exists, and a deleted link is gone even if its target remains.
    bool exists(const std::string& rel) const { return fs::exists(fs::symlink_status(at(rel))); }
    // Run after an action to prove that no listed file, nor anything beside the judged mod, was
    // removed.
    void expect_mod_intact() const {
        for (const auto& file : kModFiles) EXPECT_TRUE(exists(file)) << file;
        EXPECT_TRUE(exists("@other/o.pbo"));
        EXPECT_TRUE(exists("loose.txt"));
    }
    // Holds the mods under test. Removal is judged against this tree only.
    TempDir base_;
    // A separate directory that the link tests point into. Its contents must outlive every
    // removal.
    TempDir outside_;
};

// One tree is reused across the three modes, so a deletion in an earlier mode would surface as a
// failure in a later one.
TEST_F(ModDirectoryCheck, ExactTreeIsGoodInEveryMode) {
    for (const char* action : {"warn", "remove", "ignore"}) {
        EXPECT_TRUE(check_mod_directories(kModFiles, base(), action)) << action;
        expect_mod_intact();
    }
}

// Per action, the table gives the return value, whether the extra entry survives, and the log
// prefix for a file and for a directory. Under ignore neither prefix is logged. For example, warn
// answers false and keeps the file, while remove answers true after deleting it.
TEST_F(ModDirectoryCheck, SuperfluousEntriesByMode) {
    const struct {
        const char* action;
        bool result;
        bool kept;
        const char* file_line;
        const char* dir_line;
    } cases[] = {
        {"warn", false, true, "Superfluous file: ", "Superfluous directory: "},
        {"remove", true, false, "Removing file: ", "Removing directory: "},
        {"ignore", true, true, nullptr, nullptr},
    };
    // Each action runs a file scenario, then a directory scenario. Each scenario cleans up after
    // itself so the next one starts from the fixture's tree.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        {
            write_file(at("@mod/addons/extra.pbo"), "x");
            LogCapture log;
            EXPECT_EQ(check_mod_directories(kModFiles, base(), c.action), c.result);
            EXPECT_EQ(exists("@mod/addons/extra.pbo"), c.kept);
            if (c.file_line) {
                EXPECT_TRUE(has_line(log, std::string("check_mod_directories: ") + c.file_line +
                                              at("@mod/addons/extra.pbo").string()))
                    << log.text();
            }
            fs::remove(at("@mod/addons/extra.pbo"));
        }
        {
            // The extra folder holds a file two levels down, yet the expectations name @mod/extra.
            // The outermost unlisted directory is reported and removed as one entry, not file by
            // file.
            write_file(at("@mod/extra/deeper/x.pbo"), "x");
            LogCapture log;
            EXPECT_EQ(check_mod_directories(kModFiles, base(), c.action), c.result);
            EXPECT_EQ(exists("@mod/extra"), c.kept);
            if (c.dir_line) {
                EXPECT_TRUE(has_line(log, std::string("check_mod_directories: ") + c.dir_line +
                                              at("@mod/extra").string()))
                    << log.text();
            }
            // remove_all runs whatever the mode did, because warn and ignore leave the directory
            // in place.
            fs::remove_all(at("@mod/extra"));
        }
        expect_mod_intact();
    }
}

// Removal must delete each link as a link. The files that linked_extra, out and file_link point to
// in outside_ are checked afterwards and must be intact.
TEST_F(ModDirectoryCheck, RemovalDeletesLinksAsLinksAndNeverFollowsThemOut) {
    write_file(outside_ / "data/keep.txt", "keep");
    write_file(outside_ / "file.txt", "keep");
    // A link in place of an extra directory, links deeper inside an extra real
    // directory (one out of the mod folder, one back to an ancestor), and a
    // link to a file outside.
    fs::create_directory_symlink(outside_.path(), at("@mod/linked_extra"));
    // A real superfluous directory that contains links. Deleting it recursively must not follow
    // them out of the mod or back up into it.
    write_file(at("@mod/addons/real_extra/r.txt"), "r");
    fs::create_directory_symlink(outside_ / "data", at("@mod/addons/real_extra/out"));
    // Points back at @mod, forming a cycle. A walk that followed it would revisit the mod without
    // end or reach the listed files for deletion.
    fs::create_directory_symlink(at("@mod"), at("@mod/addons/real_extra/up"));
    fs::create_symlink(outside_ / "file.txt", at("@mod/keys/file_link"));

    // Every unlisted entry here is removable, so remove answers true.
    EXPECT_TRUE(check_mod_directories(kModFiles, base(), "remove"));
    EXPECT_FALSE(exists("@mod/linked_extra"));
    EXPECT_FALSE(exists("@mod/addons/real_extra"));
    EXPECT_FALSE(exists("@mod/keys/file_link"));
    EXPECT_EQ(test::read_file(outside_ / "data/keep.txt"), "keep");
    EXPECT_EQ(test::read_file(outside_ / "file.txt"), "keep");
    expect_mod_intact();
}

// A directory link inside a mod folder is looked at as the link itself: the
// check never walks into it, so nothing beyond it is judged or deleted.
TEST_F(ModDirectoryCheck, ListedDirectoryThatIsALinkIsNeverEntered) {
    // The listed addons folder moves outside and a link takes its place, so the listed files are
    // reached only through the link.
    fs::rename(at("@mod/addons"), outside_ / "addons");
    fs::create_directory_symlink(outside_ / "addons", at("@mod/addons"));
    // These unlisted entries would be superfluous if the walk entered the link. Every mode must
    // leave them alone and still answer true.
    write_file(outside_ / "addons" / "private.txt", "mine");
    fs::create_directory(outside_ / "addons" / "private");
    for (const char* action : {"remove", "warn", "ignore"}) {
        LogCapture log;
        EXPECT_TRUE(check_mod_directories(kModFiles, base(), action)) << action << log.text();
        EXPECT_EQ(test::read_file(outside_ / "addons" / "private.txt"), "mine") << action;
        EXPECT_TRUE(fs::is_directory(outside_ / "addons" / "private")) << action;
        EXPECT_TRUE(fs::is_symlink(at("@mod/addons"))) << action;
        expect_mod_intact();
    }
    // The listed files must still be there, through the link.
    fs::remove(outside_ / "addons" / "a.pbo");
    // Listed files are still looked up through the link, so deleting one behind it makes the check
    // fail.
    EXPECT_FALSE(check_mod_directories(kModFiles, base(), "warn"));
}

// A link to an ancestor is not entered, so the walk ends there. Because the link is unlisted, warn
// reports it as a superfluous directory, yet it stays on disk.
TEST_F(ModDirectoryCheck, LinkBackToAnAncestorEndsTheWalk) {
    fs::create_directory_symlink(at("@mod"), at("@mod/addons/loop"));
    EXPECT_TRUE(check_mod_directories(kModFiles, base(), "ignore"));
    LogCapture log;
    EXPECT_FALSE(check_mod_directories(kModFiles, base(), "warn"));
    EXPECT_TRUE(has_line(
        log, "check_mod_directories: Superfluous directory: " + at("@mod/addons/loop").string()));
    EXPECT_TRUE(exists("@mod/addons/loop"));
}

// Whitelisted names are skipped with a log line, never counted as superfluous, and, when they are
// directories, never descended into. The unlisted file deep inside .synqinfo is therefore never
// judged in any mode.
TEST_F(ModDirectoryCheck, WhitelistedNamesAreNeverSuperfluousNorEntered) {
    write_file(at("@mod/addons/.sync"), "s");
    write_file(at("@mod/tfr.ts3_plugin"), "p");
    write_file(at("@mod/keys/.synqinfo/state/unlisted.bin"), "never looked at");
    for (const char* action : {"warn", "remove", "ignore"}) {
        SCOPED_TRACE(action);
        LogCapture log;
        EXPECT_TRUE(check_mod_directories(kModFiles, base(), action)) << log.text();
        EXPECT_TRUE(exists("@mod/addons/.sync"));
        EXPECT_TRUE(exists("@mod/tfr.ts3_plugin"));
        EXPECT_TRUE(exists("@mod/keys/.synqinfo/state/unlisted.bin"));
        EXPECT_TRUE(has_line(
            log, "check_mod_directories: File @mod/addons/.sync in WHITELIST_NAME, skipping..."));
        // contains searches the whole log text, so any mention of the path inside the whitelisted
        // directory would show that the walk went in.
        EXPECT_FALSE(log.contains(".synqinfo/state")) << "the whitelisted directory was entered";
    }
    // The suffix is only for torrent creation: here it is superfluous.
    write_file(at("@mod/addons/a.pbo.zsync"), "z");
    // Under warn the unlisted .zsync file makes the answer false.
    EXPECT_FALSE(check_mod_directories(kModFiles, base(), "warn"));
}

// Names spelled otherwise on disk than in the list: where letter case is
// ignored they are the listed entries; on a disk that tells cases apart, as
// this one does, they are other entries.
TEST_F(ModDirectoryCheck, LetterCaseMatchesAsTheFileSystemDoes) {
    // A fresh tree whose names differ from the listing only in letter case; the fixture's tree
    // plays no part.
    TempDir upper;
    // Non-ASCII names are included: Ü against ü, and ß against SS, which match only when case
    // folding maps one letter to two.
    const std::vector<std::string> on_disk = {"@Mod/Addons/A.pbo", "@Mod/ADDONS_Ü/ß.pbo",
                                              "@Mod/Mod.cpp"};
    for (const auto& file : on_disk) write_file(upper / file, file);
    // The mod folder itself is looked up by the torrent's spelling.
    const std::vector<std::string> listed = {"@Mod/addons/a.PBO", "@Mod/addons_ü/SS.pbo",
                                             "@Mod/MOD.cpp"};
    // With LetterCase::ignored, both warn and remove find every listed file and nothing
    // superfluous, so the differently spelled files all stay.
    for (const char* action : {"warn", "remove"}) {
        EXPECT_TRUE(
            check_mod_directories(listed, upper.str(), action, std::nullopt, LetterCase::ignored))
            << action;
        for (const auto& file : on_disk) EXPECT_TRUE(fs::exists(upper / file)) << file;
    }

    // Creating a lower-case name and probing the upper-case spelling shows whether the disk folds
    // case. The rest holds only where it does not.
    if (fs::exists(upper / "@MOD")) GTEST_SKIP() << "the disk ignores letter case";
    // With the default letter case the listed spellings are missing, so warn answers false and
    // still deletes nothing.
    EXPECT_FALSE(check_mod_directories(listed, upper.str(), "warn"));
    for (const auto& file : on_disk) EXPECT_TRUE(fs::exists(upper / file)) << file;
    // Under remove the answer is again false for the missing files, and every differently spelled
    // entry is deleted as superfluous, leaving @Mod empty.
    EXPECT_FALSE(check_mod_directories(listed, upper.str(), "remove"));
    EXPECT_TRUE(fs::is_empty(upper / "@Mod"));
}

// A copy in another letter case beside the listed spelling (a reused copy and
// what the download wrote): in whatever order the directory lists the two, the
// listed spelling is kept and the other one removed.
TEST_F(ModDirectoryCheck, ListedSpellingIsNeverRemovedForAnotherOne) {
    // Under both letter case modes the listed spelling must win over the other one.
    for (const LetterCase letter_case : {LetterCase::as_file_system, LetterCase::ignored}) {
        TempDir dir;
        write_file(dir / "probe", "");
        // Both spellings can only exist side by side on a case-sensitive disk.
        if (fs::exists(dir / "PROBE")) GTEST_SKIP() << "the disk ignores letter case";
        std::vector<std::string> listed;
        // Eight directory pairs and eight file pairs make it likely that, for some pair, the
        // listing yields the other spelling first. A result that depended on listing order would
        // therefore show.
        for (int i = 0; i < 8; ++i) {
            const std::string n = std::to_string(i);
            for (const std::string& file :
                 {"@Mod/addons_" + n + "/a.pbo", "@Mod/x_" + n + ".pbo"}) {
                listed.push_back(file);
                write_file(dir / file, "listed");
            }
            write_file(dir / ("@Mod/AddOns_" + n + "/a.pbo"), "other");
            write_file(dir / ("@Mod/X_" + n + ".pbo"), "other");
        }
        LogCapture log;
        EXPECT_TRUE(check_mod_directories(listed, dir.str(), "remove", std::nullopt, letter_case))
            << log.text();
        for (const auto& file : listed) EXPECT_EQ(test::read_file(dir / file), "listed") << file;
        for (int i = 0; i < 8; ++i) {
            const std::string n = std::to_string(i);
            EXPECT_FALSE(fs::exists(dir / ("@Mod/AddOns_" + n)));
            EXPECT_FALSE(fs::exists(dir / ("@Mod/X_" + n + ".pbo")));
        }
    }
}

// A listed path that leads out through .. raises GuardViolationError. The message names the
// resolved parent of the base, and no removal happens before the throw.
TEST_F(ModDirectoryCheck, PathsLeadingOutOfTheBaseDirectoryRaise) {
    try {
        check_mod_directories({"../escape/x.pbo"}, base(), "remove");
        FAIL() << "no error";
    } catch (const GuardViolationError& e) {
        EXPECT_EQ(std::string(e.what()), "Something fishy is happening. Attempted to enter " +
                                             base_.path().parent_path().string() +
                                             " which is not inside " + base() + "!");
    }
    // A root directory of "." would make every neighbouring mod superfluous.
    EXPECT_THROW(check_mod_directories({"./@mod/addons/a.pbo"}, base(), "remove"),
                 GuardViolationError);
    // Neither throw deleted anything, even under remove.
    expect_mod_intact();
}

// A missing listed file makes every mode answer false, even when its whole mod folder is absent.
TEST_F(ModDirectoryCheck, MissingEntriesAnswerFalse) {
    for (const char* action : {"warn", "remove", "ignore"})
        EXPECT_FALSE(check_mod_directories({"@absent/a.pbo"}, base(), action)) << action;

    fs::remove(at("@mod/keys/k.bikey"));
    LogCapture log;
    // The missing summary is followed by one line per missing path, given in full under the base.
    EXPECT_FALSE(check_mod_directories(kModFiles, base(), "remove"));
    const auto lines = log.lines();
    const auto it =
        std::find(lines.begin(), lines.end(),
                  "check_mod_directories: File paths missing on disk, setting retval to False");
    ASSERT_NE(it, lines.end()) << log.text();
    // Asserting first keeps the dereference of it + 1 below within the range.
    ASSERT_NE(it + 1, lines.end());
    EXPECT_EQ(*(it + 1), "check_mod_directories: " + at("@mod/keys/k.bikey").string());
}

// A listed file with no folder part lies directly in the base. Checking it must not turn the mods
// beside it or loose.txt into superfluous entries, even under remove.
TEST_F(ModDirectoryCheck, FilesDirectlyInTheBaseDirectoryAreLookedUpAsListed) {
    write_file(at("VeltmarkLauncher.exe"), "exe");
    EXPECT_TRUE(check_mod_directories({"VeltmarkLauncher.exe"}, base(), "remove"));
    expect_mod_intact();
    EXPECT_FALSE(check_mod_directories({"Missing.exe"}, base(), "warn"));
}

// Checksums maps listed paths to raw digests. Each digest is computed here from the same files, so
// a match needs the check to hash each file the same way.
TEST_F(ModDirectoryCheck, ChecksumsMustMatch) {
    write_file(at("VeltmarkLauncher.exe"), "exe");
    std::vector<std::string> listed = kModFiles;
    listed.push_back("VeltmarkLauncher.exe");
    Checksums checksums;
    for (const auto& file : listed) checksums[file] = sha1(at(file).string());
    EXPECT_TRUE(check_mod_directories(listed, base(), "ignore", checksums));

    Checksums other_case;
    // substr(4) drops "@mod", so @mod/keys/k.bikey becomes @MOD/keys/k.bikey. The call still
    // answers true, so checksum keys are matched to the mod files regardless of letter case.
    for (const auto& [path, digest] : checksums) other_case["@MOD" + path.substr(4)] = digest;
    EXPECT_TRUE(check_mod_directories(listed, base(), "ignore", other_case));

    for (const std::string wrong : {"@mod/keys/k.bikey", "VeltmarkLauncher.exe"}) {
        SCOPED_TRACE(wrong);
        Checksums bad = checksums;
        // Twenty bytes of 0xab, logged as forty hex characters "abab…", while the computed digest
        // is logged through to_hex.
        bad[wrong] = std::string(20, '\xab');
        LogCapture log;
        EXPECT_FALSE(check_mod_directories(listed, base(), "ignore", bad));
        EXPECT_TRUE(has_line(log, "check_mod_directories: File " + wrong +
                                      " exists but its hash differs from expected."))
            << log.text();
        std::string expected_hex;
        for (int i = 0; i < 20; ++i) expected_hex += "ab";
        EXPECT_TRUE(has_line(log, "check_mod_directories: Expected: " + expected_hex +
                                      ", computed: " + to_hex(checksums[wrong])))
            << log.text();
    }
}

// Run as an unprivileged user, where permission bits apply. A superfluous file that cannot be
// removed makes the call answer false. A listed file that cannot be read for hashing raises
// std::system_error instead.
TEST_F(ModDirectoryCheck, OperatingSystemErrorsAnswerFalseButUnreadableFilesRaise) {
    write_file(at("@mod/addons/extra.pbo"), "x");
    // Others may read and enter the base, so the unprivileged user can walk it but cannot write to
    // it.
    fs::permissions(base_.path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    ::chmod(at("@mod/addons/a.pbo").c_str(), 0);
    ::chmod(at("@mod/addons").c_str(), 0555);
    // A checksum entry for a.pbo forces the check to open the file that chmod 0 made unreadable.
    Checksums checksums = {{"@mod/addons/a.pbo", std::string(20, '\0')}};
    // The superfluous file lies in a folder that nobody may write to.
    EXPECT_EQ(
        test::run_unprivileged([&] { return !check_mod_directories(kModFiles, base(), "remove"); }),
        true);
    EXPECT_EQ(test::run_unprivileged([&] {
                  try {
                      check_mod_directories(kModFiles, base(), "ignore", checksums);
                  } catch (const std::system_error&) {
                      return true;
                  }
                  return false;
              }),
              true);
    // Both failed attempts left the superfluous file in place.
    EXPECT_TRUE(exists("@mod/addons/extra.pbo"));
}

// Any action other than warn, remove or ignore throws std::invalid_argument naming the action,
// even when the list is empty.
TEST(ModDirectoryCheckAction, UnknownActionIsRefused) {
    TempDir base;
    try {
        check_mod_directories({}, base.str(), "delete");
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unknown action: delete");
    }
}

// kTime is a fixed whole second. The file's times are set 0.9 s past it, and the recorded values
// in the table are compared against that.
TEST(FilesMtimeCorrect, SizeAndTimeTolerances) {
    TempDir base;
    constexpr std::int64_t kTime = 1'600'000'000;
    write_file(base / "@mod/f.pbo", std::string(100, 'x'));
    // A fraction of a second past kTime: truncated, never rounded up.
    const timespec times[2] = {{kTime, 900'000'000}, {kTime, 900'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (base / "@mod/f.pbo").c_str(), times, 0), 0);
    fs::create_symlink(base / "@mod/f.pbo", base / "@mod/link.pbo");

    // From the rows: the file may be larger than its recorded size but not smaller. Its time may
    // be at most 300 s newer than recorded and at most 1 s older. If the 0.9 s were rounded up
    // instead of truncated, the kTime - 300 row would be 301 s off and fail.
    const struct {
        const char* path;
        std::int64_t size;
        std::int64_t recorded;
        bool passes;
    } cases[] = {
        {"@mod/f.pbo", 100, kTime, true},
        {"@mod/f.pbo", 99, kTime, true},    // larger than recorded
        {"@mod/f.pbo", 101, kTime, false},  // smaller than recorded
        {"@mod/f.pbo", 100, kTime - 300, true},
        {"@mod/f.pbo", 100, kTime - 301, false},
        {"@mod/f.pbo", 100, kTime + 1, true},
        {"@mod/f.pbo", 100, kTime + 2, false},
        {"@mod/missing.pbo", 0, kTime, false},
        {"@mod/link.pbo", 100, kTime, false},  // the link itself is looked at
    };
    // Each row is checked alone, as a one-entry list.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.size) + " " +
                     std::to_string(c.recorded - kTime));
        EXPECT_EQ(check_files_mtime_correct(base.str(), {{c.path, c.size, c.recorded}}), c.passes);
    }
}

// The check stops at the first failing entry and logs only that one. In the first case b's wrong
// size is never reached, and in the second the size check of a comes before the missing file.
TEST(FilesMtimeCorrect, StopsAtTheFirstFailureWithItsLogLine) {
    TempDir base;
    constexpr std::int64_t kTime = 1'600'000'000;
    const timespec times[2] = {{kTime, 0}, {kTime, 0}};
    for (const char* name : {"a", "b"}) {
        write_file(base / name, "xx");
        ASSERT_EQ(::utimensat(AT_FDCWD, (base / name).c_str(), times, 0), 0);
    }
    const struct {
        std::vector<FileSizeAndTime> data;
        std::string line;
    } cases[] = {
        {{{"a", 2, kTime}, {"missing", 1, kTime}, {"b", 9, kTime}},
         "check_files_mtime_correct: Could not perform stat on " + (base / "missing").string()},
        {{{"a", 3, kTime}, {"missing", 1, kTime}},
         "check_files_mtime_correct: Incorrect file size for " + (base / "a").string()},
        {{{"a", 2, kTime}, {"b", 2, kTime - 1000}},
         "check_files_mtime_correct: Incorrect modification time for " + (base / "b").string()},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_FALSE(check_files_mtime_correct(base.str(), c.data));
        // Exactly one line per failing call, with the full path under the base.
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    }
    EXPECT_TRUE(check_files_mtime_correct(base.str(), {{"a", 2, kTime}, {"b", 2, kTime}}));
    // An empty list has nothing to fail, so it answers true.
    EXPECT_TRUE(check_files_mtime_correct(base.str(), {}));
}

}  // namespace
}  // namespace veltmark
