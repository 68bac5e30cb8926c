/*
 * Checks how HoverButtonController's text and background colours, hover_look and play_sound signal
 * follow mouse hover, forced hover, disabling and pressing. The fixture sets hover colours and a
 * normal background but no normal text colour, so NORMAL is the text colour the controller shows
 * by default.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVariant>

#include "gui/widgets/hover_button_controller.h"

namespace veltmark {

namespace {

const QColor NORMAL{255, 255, 255};
const QColor HOVER{255, 0, 0};
const QColor BG_NORMAL{0, 0, 0, 100};
const QColor BG_HOVER{0, 0, 255};

struct Button {
    Button() {
        c.setProperty("color_hover", HOVER);
        c.setProperty("bgcolor_normal", BG_NORMAL);
        c.setProperty("bgcolor_hover", BG_HOVER);
    }
    bool shows_hover() const { return c.text_color() == HOVER && c.background_color() == BG_HOVER; }
    bool shows_normal() const {
        return c.text_color() == NORMAL && c.background_color() == BG_NORMAL;
    }
    HoverButtonController c;
    // Records each play_sound emission; its first argument is the sound's name.
    QSignalSpy sounds{&c, &HoverButtonController::play_sound};
};

}  // namespace

TEST(HoverButton, PlaysTheHoverSoundOncePerHover) {
    Button b;
    EXPECT_TRUE(b.shows_normal());
    b.c.set_mouse_hover(true);
    // A second true within the same hover must not play the sound again.
    b.c.set_mouse_hover(true);  // another move within the button
    EXPECT_TRUE(b.shows_hover());
    ASSERT_EQ(b.sounds.count(), 1);
    EXPECT_EQ(b.sounds.at(0).at(0).toString(), "hover");
    b.c.set_mouse_hover(false);
    EXPECT_TRUE(b.shows_normal());
    b.c.set_mouse_hover(true);
    EXPECT_EQ(b.sounds.count(), 2);
}

TEST(HoverButton, ForcedHoverShowsHoverColoursWithoutSound) {
    Button b;
    b.c.set_force_hover(true);
    EXPECT_TRUE(b.shows_hover());
    EXPECT_EQ(b.sounds.count(), 0);
    b.c.set_force_hover(false);
    EXPECT_TRUE(b.shows_normal());
    EXPECT_EQ(b.sounds.count(), 0);
}

TEST(HoverButton, DisabledIgnoresHoverAndEnablingUnderThePointerShowsIt) {
    Button b;
    b.c.disable();
    EXPECT_TRUE(b.c.disabled());
    b.c.set_mouse_hover(true);
    EXPECT_EQ(b.sounds.count(), 0);
    EXPECT_EQ(b.c.background_color(), BG_NORMAL);
    // While disabled, hover changes neither the look nor the sound.
    EXPECT_FALSE(b.c.hover_look());
    // Enabling with the pointer already over the button shows the hover look and plays the hover
    // sound once.
    b.c.enable();
    EXPECT_TRUE(b.shows_hover());
    EXPECT_EQ(b.sounds.count(), 1);
}

TEST(HoverButton, PlaysTheClickSoundWhenPressedUnlessDisabled) {
    Button b;
    b.c.on_press();
    ASSERT_EQ(b.sounds.count(), 1);
    EXPECT_EQ(b.sounds.at(0).at(0).toString(), "click");
    b.c.disable();
    b.c.on_press();
    EXPECT_EQ(b.sounds.count(), 1);
}

// With no hover colours set, hover keeps the normal colours, though hover_look still turns true.
TEST(HoverButton, AnEmptyHoverColourKeepsTheCurrentOne) {
    HoverButtonController c;
    c.setProperty("bgcolor_normal", BG_NORMAL);
    c.set_mouse_hover(true);
    EXPECT_EQ(c.text_color(), NORMAL);
    EXPECT_EQ(c.background_color(), BG_NORMAL);
    EXPECT_TRUE(c.hover_look());
}

TEST(HoverButton, PutsThePrefixInFrontOnce) {
    HoverButtonController c;
    EXPECT_EQ(c.prefixed("Play"), "Play");
    c.setProperty("text_prefix", QStringLiteral("> "));
    EXPECT_EQ(c.prefixed("Play"), "> Play");
    // A text that already starts with the prefix is left as it is, not prefixed twice.
    EXPECT_EQ(c.prefixed("> Play"), "> Play");
}

}  // namespace veltmark
