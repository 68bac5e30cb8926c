#include "gui/critical_messagebox.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/log_capture.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "utils/logging.h"

namespace veltmark {

// The box's text goes to standard output and to the log, so a report is kept
// in launcher.log also where no window can show it.
TEST(CriticalMessageBox, PrintsAndLogsEveryBox) {
    test::qt_app();  // offscreen: no window can be shown
    test::TempDir dir;
    const std::string log_file = (dir / "launcher.log").string();
    const auto previous = spdlog::default_logger();
    init_logging("info", log_file);
    testing::internal::CaptureStdout();
    const auto pressed = MessageBox("Build: N/A\n\nTraceback (most recent call last):\n",
                                    "An error occurred. Copy it with Ctrl+C and submit a bug");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "'An error occurred. Copy it with Ctrl+C and submit a bug'\n"
              "'Build: N/A\\n\\nTraceback (most recent call last):\\n'\n");
    EXPECT_EQ(pressed, std::nullopt);
    spdlog::set_default_logger(previous);
    const std::string logged = test::read_file(log_file);
    EXPECT_NE(logged.find("An error occurred. Copy it with Ctrl+C and submit a bug"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("Build: N/A"), std::string::npos) << logged;
}

TEST(CriticalMessageBox, ShowsTheBoxOfAFailure) {
    test::qt_app();
    test::LogCapture log;
    testing::internal::CaptureStdout();
    show_error_box(
        MessageBoxError("Can't open file or directory", "The file or directory does not exist"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "'Can\\'t open file or directory'\n'The file or directory does not exist'\n");
    EXPECT_TRUE(log.contains("The file or directory does not exist"));
}

TEST(CriticalMessageBox, NoWindowWithoutADisplay) {
    test::qt_app();
    EXPECT_FALSE(display_available());  // the tests' offscreen platform
}

}  // namespace veltmark
