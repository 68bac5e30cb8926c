// The self-updater's controller on the Qt clock: it waits for the old
// launcher (a real process started from the file to replace), then copies and
// starts the new version; abort leaves everything as it was; its status lines
// fit the window.
#include "gui/updater/updater_controller.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QTest>
#include <filesystem>

#include "platform/spawn.h"
#include "support/qt_app.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace veltmark {

namespace {

namespace fs = std::filesystem;

// The old launcher's path holds a copy of /bin/sleep, so running it keeps a real process alive
// from the file to be replaced. The new launcher is a shell script that writes the started file
// when it runs.
struct Updater {
    Updater() {
        test::qt_app();
        fs::create_directories(old_launcher.parent_path());
        fs::copy_file("/bin/sleep", old_launcher);
        test::write_file(new_launcher, "#!/bin/sh\necho started > '" + started.string() + "'\n");
        // owner_all makes the script executable, so the controller can start it once it has been
        // copied over.
        fs::permissions(new_launcher, fs::perms::owner_all);
    }
    // Started over the old launcher, which the caller runs: the updater waits.
    UpdaterController& start_while_the_old_launcher_runs() {
        UpdaterController& started = make(old_launcher.string());
        started.start();
        // The controller must reach its waiting status within 5 s; callers rely on this to know
        // the controller is waiting rather than copying.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return started.status_text() == "Waiting for the launcher to stop..."; }, 5000));
        return started;
    }
    // Each call replaces any earlier controller in the optional. The quit callback only counts its
    // calls, and the tests read that count as the updater closing.
    UpdaterController& make(std::optional<std::string> target) {
        controller.emplace(std::move(target), new_launcher.string(), system_update_actions(),
                           [this] { ++quits; });
        return *controller;
    }

    test::TempDir dir;
    fs::path old_launcher = dir / "old" / "VeltmarkLauncher.exe";
    fs::path new_launcher = dir / "new" / "VeltmarkLauncher.exe";
    fs::path started = dir / "started";
    int quits = 0;
    std::optional<UpdaterController> controller;
};

}  // namespace

TEST(UpdaterWindow, WaitsForTheOldLauncherThenReplacesAndStartsIt) {
    Updater u;
    // The argument 30 keeps the old launcher alive well beyond every wait in the test.
    platform::ChildProcess old = platform::spawn({u.old_launcher.string(), "30"});
    UpdaterController& controller = u.start_while_the_old_launcher_runs();
    EXPECT_EQ(u.quits, 0);
    ::kill(old.pid(), SIGKILL);
    old.wait();
    // A single quit means the copy is done; the old path must now hold the new launcher's bytes,
    // and the started file must appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return u.quits == 1; }, 10000))
        << controller.status_text().toStdString();
    EXPECT_EQ(test::read_file(u.old_launcher), test::read_file(u.new_launcher));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(u.started); }, 10000));
}

TEST(UpdaterWindow, AbortWhileWaitingLeavesTheOldLauncherAsItWas) {
    Updater u;
    platform::ChildProcess old = platform::spawn({u.old_launcher.string(), "30"});
    UpdaterController& controller = u.start_while_the_old_launcher_runs();
    // Abort must quit at once, while the old launcher is still running.
    controller.abort();
    EXPECT_EQ(controller.status_text(), "Aborting ...");
    EXPECT_EQ(u.quits, 1);
    ::kill(old.pid(), SIGKILL);
    old.wait();
    // After the kill, the controller has 1.5 s in which it would have copied had it still been
    // watching.
    QTest::qWait(1500);  // a second attempt would have copied by now
    EXPECT_EQ(test::read_file(u.old_launcher), test::read_file("/bin/sleep"));
    EXPECT_FALSE(fs::exists(u.started));
}

TEST(UpdaterWindow, AFailureStaysOnScreenWrappedToTheWindow) {
    Updater u;
    // The folder does not exist, and its long name forces the error text onto more than one line.
    const std::string missing =
        (u.dir / "a folder whose name is long enough to need its own line" / "x.exe").string();
    UpdaterController& controller = u.make(missing);
    controller.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.status_error(); }, 5000));
    const QStringList lines = controller.status_text().split('\n');
    EXPECT_GE(lines.size(), 2);
    // Each wrapped line is at most 55 characters. The comparison below drops newlines and spaces
    // because wrapping turns some spaces into line breaks.
    for (const QString& line : lines) EXPECT_LE(line.size(), 55) << line.toStdString();
    EXPECT_EQ(controller.status_text().remove('\n').remove(' '),
              QString::fromStdString("File " + missing + " does not exist!").remove(' '));
    // A failure stays on screen: the updater does not quit.
    EXPECT_EQ(u.quits, 0);
}

}  // namespace veltmark
