/*
 * Checks that DynamicButtonController shows the text bound to the state chosen with
 * set_button_state. On release it runs that state's action, or logs a line when the state has no
 * action.
 */
#include <gtest/gtest.h>

#include "gui/widgets/dynamic_button_controller.h"
#include "support/log_capture.h"

namespace veltmark {

TEST(DynamicButton, StartsInTheNullStateAndShowsAStatesText) {
    DynamicButtonController b;
    EXPECT_TRUE(b.get_button_state().isNull());
    EXPECT_EQ(b.text(), "");
    int played = 0;
    b.bind_state("play", "PLAY", [&] { ++played; });
    // An empty Action: a release in this state only logs, as checked below.
    b.bind_state("checking", "CHECKING...", DynamicButtonController::Action{});
    b.set_button_state("play");
    EXPECT_EQ(b.text(), "PLAY");
    EXPECT_EQ(b.get_button_state().toString(), "play");
    b.release();
    EXPECT_EQ(played, 1);

    // The capture starts after the first release, so it holds only the line from the checking
    // state.
    test::LogCapture log;
    b.set_button_state("checking");
    b.release();
    EXPECT_EQ(played, 1);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "DynamicButton: Button clicked but no callback was set for state "
                               "checking"});
    // A state bound again replaces the old one.
    b.bind_state("play", "PLAY AGAIN", [&] { played += 10; });
    b.set_button_state("play");
    EXPECT_EQ(b.text(), "PLAY AGAIN");
    b.release();
    EXPECT_EQ(played, 11);
}

TEST(DynamicButton, AnUnknownStateShowsNoTextAndPressingOnlyLogs) {
    DynamicButtonController b;
    int played = 0;
    b.bind_state("play", "PLAY", [&] { ++played; });
    b.set_button_state("play");
    test::LogCapture log;
    // An unbound name logs, resets the state to null and shows "<no text>". The following release
    // then logs null as its state.
    b.set_button_state("bogus");
    EXPECT_EQ(b.text(), "<no text>");
    EXPECT_TRUE(b.get_button_state().isNull());
    b.release();
    EXPECT_EQ(played, 0);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "DynamicButton: Trying to set state bogus but such state does not exist!",
                  "DynamicButton: Button clicked but no callback was set for state null"}));
}

}  // namespace veltmark
