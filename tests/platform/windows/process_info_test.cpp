/*
 * Starts the helper as a sleeping child and checks the process list. list_processes must report
 * the child by pid, with its file name and full image path, compared case-insensitively. It must
 * also list the current process. kill_process must end the child with exit code 1, remove it from
 * the list, and throw for pid 0. A child must also see this process as its parent.
 */
#include "platform/process_info.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/spawn.h"
#include "platform/windows/wide_text.h"
#include "windows_test_support.h"

namespace veltmark::platform {
namespace {

// Lowercases byte by byte. Casting to unsigned char keeps std::tolower defined for bytes above
// 127.
std::string folded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Takes a fresh list on each call and scans it linearly; gives nullopt when the pid is absent.
std::optional<ProcessEntry> find(int pid) {
    for (auto& process : list_processes())
        if (process.pid == pid) return process;
    return std::nullopt;
}

TEST(ProcessInfo, ListFindsAChildByNameAndImagePathAndKillEndsIt) {
    auto child = spawn({test::helper_path(), "sleep", "30000"});
    const auto entry = find(child.pid());
    ASSERT_TRUE(entry) << "pid " << child.pid() << " not listed";
    EXPECT_EQ(folded(entry->name), "platform_test_helper.exe");
    ASSERT_TRUE(entry->exe_path);
    EXPECT_EQ(folded(*entry->exe_path), folded(test::helper_path()));

    const auto self = find(current_pid());
    ASSERT_TRUE(self);
    EXPECT_EQ(folded(self->name), "windows_platform_tests.exe");
    EXPECT_EQ(current_pid(), static_cast<int>(::GetCurrentProcessId()));

    kill_process(child.pid());
    // A killed child is expected to report exit code 1.
    EXPECT_EQ(child.wait(), 1);
    // After wait has collected the child, its pid is no longer listed.
    EXPECT_FALSE(find(child.pid()));
    EXPECT_THROW(kill_process(0), std::system_error);
}

TEST(ProcessInfo, AChildSeesThisProcessAsItsParent) {
    test::TempFolder dir;
    const std::string out = dir / "parent.txt";
    // In "parent" mode the helper writes its parent's pid into the given file.
    ASSERT_EQ(spawn({test::helper_path(), "parent", out}).wait(), 0);
    EXPECT_EQ(test::read_whole_file(out), std::to_string(current_pid()));

    // The same answer each time: the same process, start time and all, or none.
    EXPECT_EQ(parent_process(), parent_process());
}

}  // namespace
}  // namespace veltmark::platform
