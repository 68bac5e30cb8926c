/*
 * Tests FileChooserController without a real dialog: chosen() gives the dialog's answer. The first
 * handler returns a reason to refuse a path, or nullopt to accept it. A refusal emits refused
 * instead of finished, and the view must call start again, which emits open_dialog. An empty
 * answer runs the cancel handler and finishes. With select_dir set, the controller refuses a file
 * itself before the handler sees it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>

#include "gui/widgets/file_chooser_controller.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace veltmark {

TEST(FileChooser, ARefusedChoiceIsExplainedAndTheChooserOpensAgain) {
    FileChooserController c;
    std::vector<QString> offered;
    // The second handler, empty here, is the cancel handler.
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
    // A file URL; the handler receives it as the plain local path /tmp/bad.
    c.chosen("file:///tmp/bad");
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), "Not a mods folder");
    EXPECT_EQ(finished.count(), 0);
    c.start();  // what the view does once the player has read the message
    c.chosen("/tmp/good");
    EXPECT_EQ(finished.count(), 1);
    // Each start emits open_dialog once, so there is one per attempt.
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
    // An empty answer counts as a cancel: the path handler is never called, but finished still
    // fires.
    c.chosen("");
    EXPECT_EQ(canceled, 1);
    EXPECT_FALSE(offered);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"FileChooser: User canceled the prompt"});
    // Without a filter set, the chooser offers all files.
    EXPECT_EQ(c.name_filters(), QStringList{"all files (*)"});
}

// A file where a folder is wanted (a path typed into the chooser) is
// explained and the chooser opens again; the caller never sees it.
TEST(FileChooser, AFileWhereAFolderIsWantedIsRefused) {
    test::TempDir dir;
    const std::filesystem::path file = dir.path() / "notes.txt";
    std::ofstream(file) << "x";
    FileChooserController c;
    // select_dir makes the controller refuse a path that is a file.
    c.setProperty("select_dir", true);
    std::vector<QString> offered;
    c.set_handlers(
        [&](const QString& path) -> std::optional<QString> {
            offered.push_back(path);
            return std::nullopt;
        },
        {});
    QSignalSpy refused(&c, &FileChooserController::refused);
    QSignalSpy finished(&c, &FileChooserController::finished);
    c.chosen(QString::fromStdString(file.string()));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_TRUE(refused.at(0).at(0).toString().contains("is a file"));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(offered.empty());
    // The folder itself passes and reaches the handler, which is called only this once.
    c.chosen(QString::fromStdString(dir.path().string()));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(offered, std::vector<QString>{QString::fromStdString(dir.path().string())});
}

// The chooser opens in the given folder, the folder of a given file, the
// nearest folder that exists, or the home folder: never the working folder.
TEST(FileChooser, StartsInTheNearestFolderOfItsPath) {
    test::TempDir dir;
    const std::filesystem::path file = dir.path() / "mission.sqm";
    std::ofstream(file) << "x";
    const QString folder = QString::fromStdString(dir.path().string());
    struct Case {
        QString path;
        QString opens_in;
    };
    // The cases are the folder itself, a file's folder, the nearest existing ancestor of a missing
    // path, and the home folder for an empty or relative path.
    const std::vector<Case> cases = {
        {folder, folder},
        {QString::fromStdString(file.string()), folder},
        {QString::fromStdString((dir.path() / "gone" / "deeper").string()), folder},
        {"", QDir::homePath()},
        {"relative/mods", QDir::homePath()},
    };
    for (const Case& c : cases) {
        FileChooserController chooser;
        chooser.setProperty("path", c.path);
        EXPECT_EQ(chooser.start_folder().toLocalFile(), c.opens_in) << c.path.toStdString();
    }
}

}  // namespace veltmark
