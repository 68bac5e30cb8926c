// The lock that keeps two launchers (or two tasks) off the same folder.
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

using platform::FileLock;
using test::read_file;
using test::TempDir;

std::optional<FileLock> take(const std::string& path) {
    auto attempt = FileLock::try_lock(path);
    if (auto* lock = std::get_if<FileLock>(&attempt)) return std::move(*lock);
    return std::nullopt;
}

std::optional<int> holder(const std::string& path) {
    auto attempt = FileLock::try_lock(path);
    auto* held = std::get_if<FileLock::Held>(&attempt);
    if (!held) ADD_FAILURE() << path << " was free";
    return held ? held->holder_pid : std::nullopt;
}

TEST(FileLockTest, HolderIsNamedUntilItLetsGo) {
    TempDir dir;
    const std::string path = (dir / "x.lock").string();
    auto first = take(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(read_file(path), std::to_string(getpid()) + "\n");
    // A second open of the same file, even in this process, finds it held.
    EXPECT_EQ(holder(path), getpid());
    first.reset();
    EXPECT_TRUE(take(path));
}

// A holder that dies without a word (SIGKILL) leaves a file with its pid but
// no lock; so does a file from an earlier boot.
TEST(FileLockTest, LocksOfDeadHoldersAreFree) {
    TempDir dir;
    const std::string path = (dir / "x.lock").string();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto lock = FileLock::try_lock(path);
        const char ok = std::holds_alternative<FileLock>(lock) ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1) _exit(2);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 'y');
    EXPECT_EQ(holder(path), child);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(read_file(path), std::to_string(child) + "\n");
    EXPECT_TRUE(take(path));

    test::write_file(dir / "old.lock", "999999999\n");
    EXPECT_TRUE(take((dir / "old.lock").string()));
}

// A program started while the lock is held does not keep it after the holder lets go.
TEST(FileLockTest, ProgramsStartedMeanwhileDoNotInheritIt) {
    TempDir dir;
    const std::string path = (dir / "x.lock").string();
    auto lock = take(path);
    ASSERT_TRUE(lock);
    test::RunningProcess sleeper({"/bin/sleep", "30"});
    lock.reset();
    EXPECT_TRUE(take(path));
    sleeper.send_signal(SIGKILL);
}

TEST(FileLockTest, AFolderThatCannotHoldTheFileIsAnError) {
    TempDir dir;
    EXPECT_THROW(FileLock::try_lock((dir / "missing" / "x.lock").string()), std::system_error);
}

}  // namespace
}  // namespace veltmark
