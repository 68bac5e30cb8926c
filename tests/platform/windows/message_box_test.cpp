/*
 * Tests the native message box by pressing its buttons from a second thread. press_when_shown
 * polls for a dialog with the given title and posts a button click to it. Meanwhile the test
 * thread blocks in show_message_box or ask_yes_no until that click closes the box. The presser has
 * to start before the blocking call, and the test joins it afterwards.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/windows/wide_text.h"
#include "windows_test_support.h"

namespace veltmark::platform {
namespace {

// Presses a button of the box titled title once it shows.
std::thread press_when_shown(std::wstring title, WORD button) {
    // The title is moved into the thread, so it stays valid after the caller's string is gone. If
    // no box appears within 10 seconds, the thread ends without pressing anything.
    return std::thread([title = std::move(title), button] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // "#32770" is the system dialog class that message boxes use. Matching on the title as
            // well picks out this box.
            if (HWND box = ::FindWindowW(L"#32770", title.c_str())) {
                ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

TEST(NativeMessageBox, ShowsTheTextAndGivesThePressedButton) {
    if (!test::windows_can_be_made()) GTEST_SKIP() << "no display: run again under Xvfb";
    // The title is non-ASCII UTF-8, so the conversion to the wide title that the presser searches
    // for is exercised.
    const std::string title = "Error \xC3\xBC";
    auto presser = press_when_shown(win::widen(title), IDOK);
    EXPECT_EQ(show_message_box("Wrong library version.\nRequired: libtorrent", title, MB_OK | 0x30),
              IDOK);
    presser.join();

    // Each pair maps the pressed button to the answer ask_yes_no must give.
    for (const auto& [button, answer] : {std::pair{IDYES, true}, std::pair{IDNO, false}}) {
        auto press = press_when_shown(L"Are you sure?", static_cast<WORD>(button));
        EXPECT_EQ(ask_yes_no("The folder will be deleted.", "Are you sure?"), answer);
        press.join();
    }
}

}  // namespace
}  // namespace veltmark::platform
