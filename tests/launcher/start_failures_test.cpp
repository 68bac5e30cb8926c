// How the real executable meets a hostile start: Qt that cannot start, a
// crash, a bad devmode.conf, an empty LOCALAPPDATA, a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/dev_tree.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace veltmark {

using test::launcher_executable;
using test::read_file;
using test::run_process;

namespace {

constexpr const char* CRASH_TITLE = "An error occurred. Copy it with Ctrl+C and submit a bug";

// Returns an empty string when the launcher wrote no log, so the find checks fail instead of
// throwing.
std::string launcher_log(const test::DevTree& tree) {
    const fs::path log = fs::path(tree.launcher_directory()) / "launcher.log";
    return fs::exists(log) ? read_file(log) : "";
}

// A display number no X server listens on.
std::string unused_display() {
    // Counts up from 4711 until no X socket of that number exists in /tmp/.X11-unix. Each call
    // scans again, so the two calls in one case agree as long as no server appears in between.
    for (int n = 4711;; ++n)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) return ":" + std::to_string(n);
}

// Publishing switched on without its keys: the start fails with a crash report.
constexpr const char* CRASHING_DEVMODE = R"({"create_torrents": true})";

}  // namespace

// Each case makes Qt fail to start through the environment. The launcher must exit 1 and give the
// same message and cause on standard error and in launcher.log.
TEST(StartFailures, QtThatCannotStartIsReportedAndEndsWithCode1) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", unused_display()}},
         "could not connect to display " + unused_display()},
        {{{"QT_QPA_PLATFORM", "no-such-platform"}},
         "Could not find the Qt platform plugin \"no-such-platform\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        test::DevTree tree;
        auto env = tree.env();
        env.insert(c.env.begin(), c.env.end());
        const auto r = run_process({launcher_executable()}, env);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        const std::string said = "Qt cannot start, so no window can open: ";
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
        const std::string log = launcher_log(tree);
        EXPECT_NE(log.find(said), std::string::npos) << log;
        EXPECT_NE(log.find(c.cause), std::string::npos) << log;
    }
}

// The crashing devmode.conf must end the start with code 1 and print a crash box on standard
// output instead of opening a window. The log must hold the build line, the traceback and the
// missing key.
TEST(StartFailures, ACrashReportIsWrittenToTheLogFile) {
    test::DevTree tree;
    tree.write_devmode(CRASHING_DEVMODE);
    auto env = tree.env();
    env["VELTMARK_QUIT_AFTER_FIRST_FRAME"] = "1";
    const auto r = run_process({launcher_executable()}, env);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // The box is printed as its quoted title line, then its quoted text, which starts with the
    // build line.
    EXPECT_EQ(r.out.rfind("'" + std::string(CRASH_TITLE) + "'\n'Build: ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("Window:"), std::string::npos);
    const std::string log = launcher_log(tree);
    EXPECT_NE(log.find(CRASH_TITLE), std::string::npos) << log;
    EXPECT_NE(log.find("Build: "), std::string::npos) << log;
    EXPECT_NE(log.find("Traceback (most recent call last):"), std::string::npos) << log;
    EXPECT_NE(log.find("the key \"server_host\" is mandatory but missing"), std::string::npos)
        << log;
}

TEST(StartFailures, ACrashReportIsShownInARealWindowWhereADisplayExists) {
    // Needs a real X server, so the test is skipped where Xvfb is missing.
    if (!test::Xvfb::available()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps.sh)";
    test::Xvfb display;
    test::DevTree tree;
    tree.write_devmode(CRASHING_DEVMODE);
    auto env = tree.env();
    env["QT_QPA_PLATFORM"] = "xcb";
    env["DISPLAY"] = display.display();
    test::RunningProcess launcher({launcher_executable()}, env);
    ASSERT_TRUE(launcher.wait_for_output("'" + std::string(CRASH_TITLE) + "'", 60s))
        << launcher.output().err;
    // The report waits in its window until the player closes it. The wait
    // keeps reading what the launcher prints, so that it never blocks on it.
    bool shown = false;
    // Polls the window names up to 300 times. Each wait for text that never comes lasts up to 100
    // ms and drains the launcher's output meanwhile, about 30 seconds in all.
    for (int i = 0; i < 300 && !shown; ++i) {
        shown = display.window_names().find(CRASH_TITLE) != std::string::npos;
        if (!shown) launcher.wait_for_output("\n\n(never printed)\n\n", 100ms);
    }
    EXPECT_TRUE(shown) << display.window_names() << launcher.output().err;
    std::this_thread::sleep_for(300ms);
    // kill with signal 0 sends nothing and returns 0 only while the process still exists, so the
    // launcher must still be waiting on the box.
    EXPECT_EQ(::kill(launcher.pid(), 0), 0) << "the process ended without waiting for the box";
    // Ended as a player's close would (a signal closes the box).
    launcher.send_signal(SIGTERM);
    const auto r = launcher.finish(20s);
    // Even when closed by the signal, the crash still makes the exit code 1.
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(launcher_log(tree).find(CRASH_TITLE), std::string::npos);
}

TEST(StartFailures, ADevmodeKeyOfTheWrongTypeStopsWithTheDevmodeBox) {
    struct Case {
        const char* devmode;
        const char* reason;
    };
    // Each value has the wrong JSON type for its key. The devmode box, not the crash box, must
    // stop the start before any window opens.
    for (const Case& c : {Case{R"({"log_level": 5})", "\"log_level\" must be a text, not 5"},
                          Case{R"({"ts_run_on_start": "no"})", "\"ts_run_on_start\" must be"},
                          Case{R"({"ip_whitelist": "127.0.0.1"})", "\"ip_whitelist\" must be"}}) {
        SCOPED_TRACE(c.devmode);
        test::DevTree tree;
        tree.write_devmode(c.devmode);
        auto env = tree.env();
        env["VELTMARK_QUIT_AFTER_FIRST_FRAME"] = "1";
        const auto r = run_process({launcher_executable()}, env);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        // The doubled backslash matches a literal backslash-n in the printed text, so the box's
        // line break is shown escaped.
        EXPECT_EQ(r.out.rfind("'devmode.conf contains an error!'\n'devmode.conf:\\n", 0), 0u)
            << r.out;
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(CRASH_TITLE), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Window:"), std::string::npos);
    }
}

TEST(StartFailures, AnEmptyLocalAppDataFollowsTheXdgDataHome) {
    test::DevTree tree;
    test::TempDir xdg, cwd;
    auto env = tree.env();
    env["LOCALAPPDATA"] = "";
    env["XDG_DATA_HOME"] = xdg.str();
    env["VELTMARK_QUIT_AFTER_FIRST_FRAME"] = "1";
    // Started from another folder: nothing may land relative to it.
    const auto r = run_process(
        {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\"", cwd.str(), launcher_executable()}, env);
    // Under sh -c the two words after the script become $0 and $1: the shell changes into cwd,
    // then exec replaces it with the launcher. Code 0 means the start succeeded from that folder.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::exists(xdg / "Veltmark Launcher" / "launcher.log"));
    // The working folder must stay empty, since the log goes under XDG_DATA_HOME in the Veltmark
    // Launcher folder.
    EXPECT_TRUE(fs::is_empty(cwd.path()));
}

TEST(StartFailures, ASignalEndsTheLauncherLikeClosingTheWindow) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        test::DevTree tree;
        auto env = tree.env();
        env["VELTMARK_REPORT_FIRST_FRAME"] = "1";
        test::RunningProcess launcher({launcher_executable()}, env);
        // By the first frame the sound library has started.
        ASSERT_TRUE(launcher.wait_for_output("Window: first frame", 60s)) << launcher.output().err;
        launcher.send_signal(signal);
        const auto r = launcher.finish(20s);
        // Both SIGTERM and SIGINT must end with code 0 and the quit line on standard error, as a
        // normal close would.
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.err.find("GuiApplication: Asked by a signal to quit"), std::string::npos)
            << r.err;
    }
}

}  // namespace veltmark
