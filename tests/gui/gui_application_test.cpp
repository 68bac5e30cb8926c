/*
 * Checks how an exception thrown inside an event-loop callback is handled, using the single
 * application returned by test::qt_app(). With no error handler, run_loop stops and rethrows the
 * exception; error_frames() then supplies the stack frames for the trace. With a handler set, each
 * error goes to the handler and the loop keeps running.
 */
#include "gui/gui_application.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "support/qt_app.h"
#include "utils/crash_report.h"

namespace veltmark {

namespace {
// noinline keeps this function as its own stack frame, so its name can appear in the trace text.
[[gnu::noinline]] void fail_in_callback() {
    throw std::logic_error("selected server vanished");
}
}  // namespace

TEST(GuiApplication, AnErrorInACallbackEndsTheLoopAndIsRaisedWithItsTrace) {
    auto& app = test::qt_app();
    // Clears any handler left on the shared application, so the error leaves run_loop.
    app.set_error_handler(nullptr);
    bool later_ran = false;
    QTimer::singleShot(0, &app, [] { fail_in_callback(); });
    // This would run only if the loop went on after the error.
    QTimer::singleShot(200, &app, [&] { later_ran = true; });
    try {
        app.run_loop();
        FAIL() << "the error was swallowed";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "selected server vanished");
        auto text = format_trace_text(std::current_exception(), app.error_frames());
        EXPECT_NE(text.find("fail_in_callback"), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("std::logic_error: selected server vanished\n"));
    }
    EXPECT_FALSE(later_ran);
}

TEST(GuiApplication, WithAHandlerTheLoopCarriesOn) {
    auto& app = test::qt_app();
    std::vector<std::string> seen;
    app.set_error_handler([&](std::exception_ptr e, const StackFrames&) {
        seen.push_back(describe_exception(e).message);
    });
    QTimer::singleShot(0, &app, [] { fail_in_callback(); });
    QTimer::singleShot(0, &app, [] { throw std::runtime_error("second"); });
    QTimer::singleShot(100, &app, [&] { app.quit(); });
    EXPECT_EQ(app.run_loop(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"selected server vanished", "second"}));
    // Restores the default, because every test shares this application.
    app.set_error_handler(nullptr);
}

}  // namespace veltmark
