#include "game/arma_tracker.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "support/fakes/fake_programs.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

using test::ProcessNameLock;
using test::RunningCopy;
using test::TempDir;

TEST(ArmaTracker, FollowsALaunchUntilTheGameHasComeAndGone) {
    ProcessNameLock lock;
    TempDir tmp;
    ArmaTracker tracker;
    EXPECT_FALSE(tracker.arma_may_be_running());

    EXPECT_TRUE(tracker.arma_may_be_running(true));
    EXPECT_TRUE(tracker.arma_may_be_running());  // not seen yet
    {
        RunningCopy game(tmp / "Arma 3", "arma3_x64.exe");
        EXPECT_TRUE(tracker.arma_may_be_running());
        EXPECT_TRUE(tracker.arma_may_be_running());
    }
    EXPECT_FALSE(tracker.arma_may_be_running());
    // Once gone it stays gone, even when a game is started by other means.
    RunningCopy other(tmp / "elsewhere", "arma3.exe");
    EXPECT_FALSE(tracker.arma_may_be_running());
    other.stop();

    // A launch that never shows a game process keeps the answer true.
    EXPECT_TRUE(tracker.arma_may_be_running(true));
    EXPECT_TRUE(tracker.arma_may_be_running());
}

TEST(ArmaTracker, AGameStartedBeforeAnyLaunchIsNotCounted) {
    ProcessNameLock lock;
    TempDir tmp;
    RunningCopy game(tmp.path(), "arma3.exe");
    ArmaTracker tracker;
    EXPECT_FALSE(tracker.arma_may_be_running());
    // The 32-bit game counts as much as the 64-bit one.
    EXPECT_TRUE(tracker.arma_may_be_running(true));
    game.stop();
    EXPECT_FALSE(tracker.arma_may_be_running());
}

// Under Proton the game's process is Wine's loader, which names itself after
// the game's executable; that name is what counts.
TEST(ArmaTracker, AGameRunByWinesLoaderIsSeenByTheNameItGivesItself) {
    ProcessNameLock lock;
    TempDir tmp;
    const auto loader = tmp / "wine64-preloader";
    std::filesystem::copy_file("/bin/sh", loader);
    test::write_file(tmp / "game.sh",
                     "printf %s arma3_x64.exe > /proc/$$/comm\n"
                     "touch '" +
                         (tmp / "named").string() +
                         "'\n"
                         "while :; do sleep 1; done\n");
    platform::ChildProcess game = platform::spawn({loader.string(), (tmp / "game.sh").string()});
    ArmaTracker tracker;
    EXPECT_TRUE(tracker.arma_may_be_running(true));
    ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(tmp / "named"); }));
    EXPECT_TRUE(tracker.arma_may_be_running());
    ::kill(game.pid(), SIGKILL);
    game.wait();
    EXPECT_FALSE(tracker.arma_may_be_running());
}

}  // namespace
}  // namespace veltmark
