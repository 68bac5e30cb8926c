/*
 * Checks the self-update helpers through their public calls: version ordering, wrapping of status
 * text at 55 columns, comparing files by content, the admin-rights check on a folder, and
 * perform_substitution, which must put the new launcher's bytes, times and mode bits in place of
 * the old file. The Substitution fixture builds a large new launcher and a small old one in
 * separate folders before each of its tests. The failure test runs one substitution as another
 * user and one in a forked child with a file size limit, so those limits never reach the test
 * process. The last test starts a real shell script through request_my_update and run_updated,
 * then reads back the arguments it recorded.
 */
#include "update/self_update.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/as_other_user.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// The names are sorted so that a comparison with an expected vector does not depend on the order
// in which the directory is listed.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Waits up to 10 s for a file that a started program writes.
std::string wait_for_file(const fs::path& file) {
    // 200 polls of 50 ms give the 10 s bound.
    for (int i = 0; i < 200 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The script's redirect creates the file before it writes into it, so one more pause lets the
    // content land before it is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A placeholder string makes the expectation fail with a readable message instead of throwing
    // from read_file.
    return fs::exists(file) ? read_file(file) : std::string("<never written>");
}

// Components compare as numbers, so "1.9" to "1.10" is newer (9 < 10) although "1.9" sorts after
// "1.10" as text. A trailing ".0" counts as newer ("1.16" to "1.16.0" is true, the reverse is
// false). A letter suffix or "-RC" is newer than none.
TEST(SelfUpdate, ShouldUpdateOrdersVersionsByTheirComponents) {
    const struct {
        const char* own;
        const char* proposed;
        bool newer;
    } cases[] = {
        {"1.16.0", "1.17.0", true},  {"1.9", "1.10", true},       {"1.16.0", "1.16", false},
        {"1.16", "1.16.0", true},    {"1.16.0", "1.16.0a", true}, {"1.16.0", "1.16.0", false},
        {"1.17.0", "1.16.0", false}, {"1.2", "1.2a", true},       {"1.2a", "1.2b", true},
        {"1.0", "1.0-RC", true},     {"1.0-RC", "1.0a", true},    {"2", "10", true},
    };
    // The streamed pair names the failing case in the message.
    for (const auto& c : cases)
        EXPECT_EQ(should_update(c.own, c.proposed), c.newer) << c.own << " -> " << c.proposed;
}

TEST(SelfUpdate, StatusTextIsWrappedAt55ColumnsAndLongWordsAreCut) {
    // The middle component alone is 70 characters, so the whole path (13 + 70 + 21 = 104) is one
    // word longer than a line and has to be cut at column 55.
    const std::string path = "/home/player/" + std::string(70, 'p') + "/VeltmarkLauncher.exe";
    const struct {
        std::string text;
        std::string wrapped;
    } cases[] = {
        {"Starting update process...", "Starting update process..."},
        {"File copied successfully, running the new version now...",
         "File copied successfully, running the new version\nnow..."},
        {"Copying\tthe   updated\nlauncher", "Copying the   updated launcher"},
        {"A very-long-hyphenated-compound-word-that-goes-on-and-on-and-on here",
         "A very-long-hyphenated-compound-word-that-goes-on-and-\non-and-on here"},
        {"File " + path + " does not exist!",
         "File\n" + path.substr(0, 55) + "\n" + path.substr(55) + " does\nnot exist!"},
    };
    // In the second case, "File ... version" is 49 characters and adding " now..." would give 56,
    // so "now..." moves down. Tabs and newlines become single spaces, but runs of spaces are kept.
    // The hyphenated word is broken just after a hyphen. The cut path leaves 49 characters, which
    // take " does" (54) but not " not" (58).
    for (const auto& c : cases) {
        const std::string wrapped = wrap_status_text(c.text);
        EXPECT_EQ(wrapped, c.wrapped);
        // Each output line is also checked against the 55-column limit on its own, apart from the
        // exact expected text.
        std::istringstream lines(wrapped);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 55u) << line;
    }
}

// Only equal content counts as the same. A missing file and a directory both give false rather
// than an error.
TEST(SelfUpdate, SameFilesAreComparedByContent) {
    TempDir dir;
    write_file(dir / "running", "launcher 1.17");
    write_file(dir / "same", "launcher 1.17");
    write_file(dir / "other", "launcher 1.16");
    const std::string running = (dir / "running").string();
    EXPECT_TRUE(compare_if_same_files(running, (dir / "same").string()));
    EXPECT_FALSE(compare_if_same_files(running, (dir / "other").string()));
    EXPECT_FALSE(compare_if_same_files(running, (dir / "missing").string()));
    EXPECT_FALSE(compare_if_same_files(running, dir.str()));  // a folder cannot be read
}

// Neither launcher.exe exists. The answer depends on whether a file could be created in its
// folder, which "open" allows to everyone and "closed" allows to no one.
TEST(SelfUpdate, AdminRightsAreNeededWhereNoFileCanBeCreated) {
    TempDir dir;
    fs::create_directories(dir / "open");
    fs::create_directories(dir / "closed");
    fs::permissions(dir / "open", fs::perms::all);
    fs::permissions(dir / "closed", fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    // The temporary folder's root is opened to all so that the other user can reach the two
    // folders inside it.
    fs::permissions(dir.path(), fs::perms::all);
    const auto open = (dir / "open" / "launcher.exe").string();
    const auto closed = (dir / "closed" / "launcher.exe").string();
    // Running as an unprivileged user makes the mode bits decide, since a superuser would be
    // allowed to write anywhere.
    EXPECT_EQ(test::run_unprivileged([&] { return require_admin_privileges(open); }), false);
    EXPECT_EQ(test::run_unprivileged([&] { return require_admin_privileges(closed); }), true);
}

// Each test gets fresh copies of both files in their own folders under a new temporary directory.
struct Substitution : ::testing::Test {
    TempDir dir;
    fs::path running = dir / "new" / "VeltmarkLauncher.exe";
    fs::path target = dir / "old" / "VeltmarkLauncher.exe";
    // Just over 3 MiB (3 << 20 = 3,145,728 bytes plus 12), large enough for a 1 MiB file size
    // limit to stop a copy part way.
    std::string new_bytes = std::string(3 << 20, 'N') + "new launcher";
    std::string old_bytes = "old launcher";

    void SetUp() override {
        fs::create_directories(running.parent_path());
        fs::create_directories(target.parent_path());
        write_file(running, new_bytes);
        write_file(target, old_bytes);
        // Mode 0750, which the target is expected to carry after substitution.
        fs::permissions(running,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        // The target starts at 0600, so any other mode found on it later can only have come from
        // the running file.
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        fs::permissions(dir.path(), fs::perms::all);
        fs::permissions(target.parent_path(), fs::perms::all);
        // The access time ends in 111 ns and the modification time in 222 ns, so the check can
        // tell whether nanoseconds were carried over.
        struct timespec times[2] = {{1500000000, 111}, {1600000000, 222}};
        utimensat(AT_FDCWD, running.c_str(), times, 0);
    }
};

TEST_F(Substitution, ContentTimesAndPermissionBitsTakeThePlaceOfTheOldFile) {
    perform_substitution(running.string(), target.string());
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(st.st_atim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 222);
    EXPECT_EQ(read_file(target), new_bytes);
    // Only the target name remains in its folder, so no temporary file was left beside it.
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"VeltmarkLauncher.exe"});
}

// A refused copy and a copy that fails half way (the file size limit stands in
// for a full disk) leave the old launcher whole and no temporary file behind.
TEST_F(Substitution, AFailedCopyLeavesTheOldLauncherWhole) {
    // Others may now read the source, so the copy is refused because of the target folder rather
    // than because the source cannot be read.
    fs::permissions(running, fs::perms::others_read, fs::perm_options::add);
    // Without any write bit on its folder, no new file can be created next to the target.
    fs::permissions(target.parent_path(), fs::perms::owner_read | fs::perms::owner_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(test::run_unprivileged([&] {
                  try {
                      perform_substitution(running.string(), target.string());
                  } catch (const UpdateException& e) {
                      // Only the refusal message counts as a pass; any other exception or none
                      // returns false.
                      return std::string(e.what()) == COPY_REFUSED_TEXT;
                  }
                  return false;
              }),
              true);
    EXPECT_EQ(read_file(target), old_bytes);
    // The folder is reopened so that the second half fails on size, not on permissions.
    fs::permissions(target.parent_path(), fs::perms::all);

    // The child alone gets the signal setting and the size limit.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        // The 1 MiB limit is below the source's 3 MiB, so the copy stops part way through.
        const struct rlimit limit = {1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 1;
        try {
            perform_substitution(running.string(), target.string());
        } catch (const UpdateException& e) {
            const std::string text = e.what();
            // The exit code is 0 only for a message that is not the refusal and that says the file
            // was "left as it was". It is 2 for any other message and stays 1 when nothing is
            // thrown.
            code = text != COPY_REFUSED_TEXT && text.find("left as it was") != std::string::npos
                       ? 0
                       : 2;
        }
        // _exit leaves the child without running the exit handlers it shares with the test
        // process.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(target), old_bytes);
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"VeltmarkLauncher.exe"});
}

// Real programs: the updater is started with the separator, -u and the old
// path; the updated file with no arguments.
TEST(SelfUpdate, TheUpdaterAndTheUpdatedFileAreStartedWithTheirArguments) {
    TempDir dir;
    // The space in the script's name, and in the old path, check that each reaches the program as
    // one argument.
    const fs::path script = dir / "new launcher";
    // The script writes each argument in brackets on its own line to its own path plus ".args".
    // With no arguments it writes an empty file.
    write_file(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$0.args\"\n");
    fs::permissions(script, fs::perms::owner_all);
    request_my_update(script.string(), "/games/old launcher/VeltmarkLauncher.exe");
    EXPECT_EQ(wait_for_file(script.string() + ".args"),
              "[--]\n[-u]\n[/games/old launcher/VeltmarkLauncher.exe]\n");
    // The first record is removed so that the second wait sees only the file written by the second
    // start.
    fs::remove(script.string() + ".args");
    run_updated(script.string());
    // An empty record means run_updated passed no arguments at all.
    EXPECT_EQ(wait_for_file(script.string() + ".args"), "");
}

}  // namespace
}  // namespace veltmark
