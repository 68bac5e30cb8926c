/*
 * Tests the hand-over in UpdateAttempts, which is driven by begin and then repeated attempt calls
 * with time points the test chooses. Timeouts are therefore decided by those arguments, not by the
 * wall clock. The fixture's old launcher is a running copy of sleep, the new one a script that
 * records the path it was started under, and each status text passed to the callback is collected
 * with its error flag. The tests cover a successful hand-over, a timeout, and targets that are
 * absent or missing.
 */
#include "update/update_attempts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/run_process.h"
#include "support/temp_dir.h"
#include "update/self_update.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;
using test::TempDir;
using test::write_file;

// The old launcher is a copy of sleep started from the launcher's path; the
// new one a script that notes it was started.
struct HandOver : ::testing::Test {
    TempDir dir;
    fs::path old_launcher = dir / "old" / "VeltmarkLauncher.exe";
    fs::path new_launcher = dir / "launcher" / "VeltmarkLauncher.exe";
    fs::path started = dir / "started";
    std::vector<std::pair<std::string, bool>> statuses;
    // Every attempt time is t0 plus whole seconds, so each test controls how much time the updater
    // sees as passed.
    UpdateAttempts::Clock::time_point t0 = UpdateAttempts::Clock::now();

    void SetUp() override {
        fs::create_directories(old_launcher.parent_path());
        fs::create_directories(new_launcher.parent_path());
        // A real binary copied to the old launcher's path gives a process whose image is that
        // path, which is what the updater waits on.
        fs::copy_file("/bin/sleep", old_launcher);
        // The script writes its own $0, so the test can see which path the new version was started
        // from.
        write_file(new_launcher, "#!/bin/sh\necho \"$0\" > '" + started.string() + "'\n");
        fs::permissions(new_launcher, fs::perms::owner_all);
    }

    // Until the child has become the old launcher, the system lists it under
    // the test's own image; on a loaded machine that takes a while.
    static void wait_until_it_runs_as(const test::RunningProcess& process, const fs::path& image) {
        // The /proc exe link names the image the process is currently running.
        const fs::path exe = "/proc/" + std::to_string(process.pid()) + "/exe";
        for (int i = 0; i < 200; ++i) {
            std::error_code ec;
            // The error_code form keeps a process that has not yet exec'd, or has gone, from
            // throwing.
            if (fs::read_symlink(exe, ec) == image) return;
            std::this_thread::sleep_for(10ms);
        }
    }

    // The callback appends each status in order, so the tests can compare the whole sequence.
    UpdateAttempts attempts(std::optional<std::string> target) {
        return UpdateAttempts(
            std::move(target), new_launcher.string(), system_update_actions(),
            [this](const std::string& text, bool error) { statuses.emplace_back(text, error); });
    }
};

TEST_F(HandOver, WaitsForTheOldLauncherThenCopiesAndStartsTheNewVersion) {
    test::RunningProcess old({old_launcher.string(), "600"});
    wait_until_it_runs_as(old, old_launcher);
    UpdateAttempts updater = attempts(old_launcher.string());
    updater.begin(t0);
    EXPECT_EQ(updater.attempt(t0 + 1s), AttemptOutcome::waiting);
    EXPECT_EQ(updater.attempt(t0 + 2s), AttemptOutcome::waiting);
    old.send_signal(SIGTERM);
    // The old process is known to have ended before the next attempt, so that attempt cannot see
    // it still running.
    old.finish(5s);
    EXPECT_EQ(updater.attempt(t0 + 3s), AttemptOutcome::done);

    EXPECT_EQ(read_file(old_launcher), read_file(new_launcher));
    // The new version is started without being waited on, so its record is polled for up to 10 s.
    for (int i = 0; i < 200 && !fs::exists(started); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(started));
    // The new bytes were copied over the old path, and the new version was started from there.
    EXPECT_EQ(read_file(started), old_launcher.string() + "\n");
    // One waiting status is recorded for each attempt that returned waiting.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"Starting update process...", false},
        {"Waiting for the launcher to stop...", false},
        {"Waiting for the launcher to stop...", false},
        {"Copying the updated launcher...", false},
        {"File copied successfully, running the new version now...", false}};
    EXPECT_EQ(statuses, expected);
}

TEST_F(HandOver, AnOldLauncherThatNeverEndsTimesOutAndIsLeftUntouched) {
    test::RunningProcess old({old_launcher.string(), "600"});
    wait_until_it_runs_as(old, old_launcher);
    const std::string before = read_file(old_launcher);
    UpdateAttempts updater = attempts(old_launcher.string());
    updater.begin(t0);
    // Attempts up to 10 s after begin still wait, and the one at 11 s fails, so the timeout falls
    // between the two.
    for (int second = 1; second <= 10; ++second)
        EXPECT_EQ(updater.attempt(t0 + std::chrono::seconds(second)), AttemptOutcome::waiting);
    EXPECT_EQ(updater.attempt(t0 + 11s), AttemptOutcome::failed);
    EXPECT_EQ(statuses.back(), std::make_pair(std::string("Updater timed out."), true));
    // Nothing more happens after a failure.
    EXPECT_EQ(updater.attempt(t0 + 12s), AttemptOutcome::failed);
    // The 12 statuses are the start, ten waits and the timeout. The attempt after failure added
    // none.
    EXPECT_EQ(statuses.size(), 12u);
    EXPECT_EQ(read_file(old_launcher), before);
    EXPECT_FALSE(fs::exists(started));
}

TEST_F(HandOver, NothingOrNoFileToReplaceFailsAtOnce) {
    const std::string missing = (dir / "gone" / "VeltmarkLauncher.exe").string();
    const struct {
        std::optional<std::string> target;
        std::string text;
    } cases[] = {{std::nullopt, "No file to update!"},
                 {missing, "File " + missing + " does not exist!"},
                 {dir.str(), "File " + dir.str() + " does not exist!"}};
    for (const auto& c : cases) {
        statuses.clear();
        UpdateAttempts updater = attempts(c.target);
        updater.begin(t0);
        EXPECT_EQ(updater.attempt(t0 + 1s), AttemptOutcome::failed);
        EXPECT_EQ(statuses.back(), std::make_pair(c.text, true));
    }
    EXPECT_FALSE(fs::exists(started));
}

}  // namespace
}  // namespace veltmark
