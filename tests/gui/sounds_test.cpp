/*
 * Sounds opens an audio mixer, loads named sound files with an optional volume, and plays them by
 * name, logging each failure when the device or a file is missing. Each test picks SDL's audio
 * driver through the environment before Sounds is built and compares the captured log lines.
 */
#include "gui/sounds.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/log_capture.h"
#include "support/run_process.h"

namespace veltmark {

namespace {

std::string sound_file(const char* name) {
    return test::source_dir() + "/resources/VeltmarkLauncher/sounds/" + name;
}

struct AudioDriver {
    // Set before Sounds is built so that opening its mixer sees the chosen driver; the destructor
    // leaves "dummy" set for later tests.
    explicit AudioDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }
    ~AudioDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

}  // namespace

TEST(Sounds, LoadAndPlayOnAWorkingDevice) {
    AudioDriver driver("dummy");
    test::LogCapture log;
    Sounds sounds;
    ASSERT_TRUE(sounds.mixer_open());
    sounds.load_sound("hover", sound_file("hover.wav"), 0.5);
    sounds.load_sound("click", sound_file("click.wav"));
    EXPECT_TRUE(sounds.has_sound("hover"));
    EXPECT_TRUE(sounds.has_sound("click"));
    sounds.play_sound("click");
    // A failed load leaves no entry under the name, so playing it logs a second line.
    sounds.load_sound("broken", sound_file("missing.wav"));
    EXPECT_FALSE(sounds.has_sound("broken"));
    sounds.play_sound("broken");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "load_sound: Could not load sound: " + sound_file("missing.wav"),
                               "play_sound: Could not find sound: broken"}));
}

TEST(Sounds, AMissingDeviceOnlyLogs) {
    AudioDriver driver("no-such-driver");
    test::LogCapture log;
    Sounds sounds;
    EXPECT_FALSE(sounds.mixer_open());
    // Without a mixer even an existing file fails to load, so the play after it finds nothing.
    sounds.load_sound("hover", sound_file("hover.wav"), 0.5);
    sounds.play_sound("hover");
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u) << log.text();
    // rfind at position 0 checks that the line starts with the prefix; the rest of the line holds
    // the driver's error text.
    EXPECT_EQ(lines[0].rfind("BaseApp::BaseApp: Could not initialize sound: '", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "load_sound: Could not load sound: " + sound_file("hover.wav"));
    EXPECT_EQ(lines[2], "play_sound: Could not find sound: hover");
}

}  // namespace veltmark
