/*
 * Checks StatusImageController: once a name-to-source map is set it shows the default entry,
 * set_image switches by name, and an unknown name only logs. hide() spares the attention image
 * unless it is passed true, and the hidden state survives changes of image.
 */
#include <gtest/gtest.h>

#include "gui/widgets/status_image_controller.h"
#include "support/log_capture.h"

namespace veltmark {

namespace {

struct Image {
    Image() {
        // Maps image names to sources; default is the one shown first.
        c.set_source_map({{"default", "ok.png"}, {"attention", "alert.png"}, {"busy", "busy.gif"}});
    }
    StatusImageController c;
};

}  // namespace

TEST(StatusImage, ShowsTheDefaultImageOnceTheMapIsSet) {
    StatusImageController c;
    EXPECT_FALSE(c.image_shown());
    c.set_source_map({{"default", "ok.png"}});
    EXPECT_TRUE(c.image_shown());
    EXPECT_EQ(c.image_name(), "default");
    EXPECT_EQ(c.source(), "ok.png");
}

TEST(StatusImage, AnUnknownNameLogsAndKeepsTheImage) {
    Image i;
    i.c.set_image("busy");
    test::LogCapture log;
    i.c.set_image("nothing");
    EXPECT_EQ(i.c.image_name(), "busy");
    EXPECT_EQ(i.c.source(), "busy.gif");
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"StatusImage: your key \"nothing\" is not in source_map"});
}

TEST(StatusImage, HideSparesTheAttentionImageUnlessAskedToHideItToo) {
    Image i;
    i.c.set_image("attention");
    // A plain hide leaves the attention image showing.
    i.c.hide();
    EXPECT_FALSE(i.c.hidden());
    EXPECT_TRUE(i.c.image_shown());
    i.c.hide(true);
    EXPECT_TRUE(i.c.hidden());
    EXPECT_FALSE(i.c.image_shown());
    i.c.show();
    EXPECT_TRUE(i.c.image_shown());

    // With the default image showing, a plain hide does hide it.
    i.c.set_default_image();
    i.c.hide();
    EXPECT_FALSE(i.c.image_shown());
    // Changing the image while hidden keeps it hidden.
    i.c.set_image("busy");
    EXPECT_FALSE(i.c.image_shown());
}

}  // namespace veltmark
