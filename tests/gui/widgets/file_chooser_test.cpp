#include <gtest/gtest.h>

#include <QSignalSpy>

#include "gui/widgets/file_chooser_controller.h"
#include "support/log_capture.h"

namespace veltmark {

TEST(FileChooser, ARefusedChoiceIsExplainedAndTheChooserOpensAgain) {
    FileChooserController c;
    std::vector<QString> offered;
    c.set_handlers(
        [&](const QString& path) -> std::optional<QString> {
            offered.push_back(path);
            if (path.endsWith("bad")) return QStringLiteral("Not a mods folder");
            return std::nullopt;
        },
        {});
    QSignalSpy opened(&c, &FileChooserController::open_dialog);
    QSignalSpy refused(&c, &FileChooserController::refused);
    QSignalSpy finished(&c, &FileChooserController::finished);
    test::LogCapture log;

    c.start();
    c.chosen("file:///tmp/bad");
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), "Not a mods folder");
    EXPECT_EQ(finished.count(), 0);
    c.start();  // what the view does once the player has read the message
    c.chosen("/tmp/good");
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(opened.count(), 2);
    EXPECT_EQ(offered, (std::vector<QString>{"/tmp/bad", "/tmp/good"}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"FileChooser: User selected /tmp/bad",
                                                     "FileChooser: Not a mods folder",
                                                     "FileChooser: User selected /tmp/good"}));
}

TEST(FileChooser, CancellingCallsTheCancelHandlerAndCloses) {
    FileChooserController c;
    int canceled = 0;
    bool offered = false;
    c.set_handlers(
        [&](const QString&) -> std::optional<QString> {
            offered = true;
            return std::nullopt;
        },
        [&] { ++canceled; });
    QSignalSpy finished(&c, &FileChooserController::finished);
    test::LogCapture log;
    c.chosen("");
    EXPECT_EQ(canceled, 1);
    EXPECT_FALSE(offered);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"FileChooser: User canceled the prompt"});
    EXPECT_EQ(c.name_filters(), QStringList{"all files (*)"});
}

}  // namespace veltmark
