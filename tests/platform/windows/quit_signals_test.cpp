/*
 * Covers the quit-signal path. After install_quit_signal_pipe, the process is expected to own a
 * window of class VeltmarkQuitSignal. A WM_CLOSE posted to that window must become pipe data,
 * which wait_for_quit_signal sees and drain_quit_signals empties. The second test asks a child in
 * "wait-quit" mode to end through ask_process_to_end and expects exit code 0. Asking a child
 * without that window must throw. quit_window_of polls because the window may appear only after
 * the process has started.
 */
#include "platform/quit_signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/process_info.h"
#include "platform/spawn.h"
#include "platform/windows/wide_text.h"
#include "windows_test_support.h"

namespace veltmark::platform {
namespace {

// The process's hidden window that stands for it, once it exists.
HWND quit_window_of(DWORD pid) {
    // Search travels to the capture-less callback through the LPARAM. This is why the lambda can
    // convert to the plain function pointer that EnumWindows needs.
    struct Search {
        DWORD pid;
        HWND found = nullptr;
    } search{pid};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!search.found && std::chrono::steady_clock::now() < deadline) {
        ::EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                ::GetWindowThreadProcessId(window, &owner);
                // The class name is cut to 63 characters plus the null, which is longer than the
                // name sought.
                wchar_t name[64] = {};
                ::GetClassNameW(window, name, 64);
                // Returning TRUE continues the enumeration; FALSE stops it at the first match.
                if (owner != s->pid || std::wstring(name) != L"VeltmarkQuitSignal") return TRUE;
                s->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        // Waits 20 ms between full enumerations until the 10-second deadline.
        if (!search.found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return search.found;
}

// This is a macro rather than a function because GTEST_SKIP returns from the enclosing function.
// Only when expanded in the test body does it end the test.
#define SKIP_WITHOUT_WINDOWS() \
    if (!test::windows_can_be_made()) GTEST_SKIP() << "no display: run again under Xvfb"

TEST(QuitSignals, CloseMessageReachesThePipe) {
    SKIP_WITHOUT_WINDOWS();
    // Before anything is installed, waiting fails at once and there is no descriptor (-1).
    EXPECT_FALSE(wait_for_quit_signal(0));  // nothing installed yet
    EXPECT_EQ(quit_signal_fd(), -1);
    const std::intptr_t pipe = install_quit_signal_pipe();
    EXPECT_NE(pipe, -1);
    // A second install returns the same pipe instead of making a new one.
    EXPECT_EQ(install_quit_signal_pipe(), pipe);
    EXPECT_EQ(quit_signal_fd(), pipe);
    // Nothing has been requested yet, so draining finds nothing and a 50 ms wait times out.
    EXPECT_FALSE(drain_quit_signals());
    EXPECT_FALSE(wait_for_quit_signal(50));

    HWND window = quit_window_of(::GetCurrentProcessId());
    ASSERT_NE(window, nullptr);
    // Two closes are posted to check that a burst does not leave a second signal pending.
    ASSERT_TRUE(::PostMessageW(window, WM_CLOSE, 0, 0));
    ASSERT_TRUE(::PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_TRUE(wait_for_quit_signal(10000));
    EXPECT_FALSE(drain_quit_signals());  // both requests were read together or the first time
    // A later close still signals, so draining did not turn the mechanism off.
    ASSERT_TRUE(::PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_TRUE(wait_for_quit_signal(10000));
}

TEST(QuitSignals, AnotherProgramEndsTheWayItsWindowCloses) {
    SKIP_WITHOUT_WINDOWS();
    auto child = spawn({test::helper_path(), "wait-quit", "20000"});
    // The window must exist before asking; a child without one makes ask_process_to_end throw.
    ASSERT_NE(quit_window_of(static_cast<DWORD>(child.pid())), nullptr);
    ask_process_to_end(child.pid());
    // poll waits up to 15 seconds; 0 means the child took the quit request and ended normally.
    EXPECT_EQ(child.poll(15000), 0);

    // A program without a window cannot be asked.
    auto windowless = spawn({test::helper_path(), "sleep", "20000"});
    EXPECT_THROW(ask_process_to_end(windowless.pid()), std::system_error);
    // Kill and wait reap the child that could not be asked.
    kill_process(windowless.pid());
    windowless.wait();
}

}  // namespace
}  // namespace veltmark::platform
