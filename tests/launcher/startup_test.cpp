// The executable's start in its roles, run for real (offscreen).
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/file_lock.h"
#include "support/dev_tree.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace veltmark {

using test::launcher_executable;
using test::run_process;
using test::source_dir;
using test::TempDir;
using test::write_file;

namespace {

// Returns the tree's environment plus VELTMARK_QUIT_AFTER_FIRST_FRAME, so a run that reaches a
// window ends by itself after the first frame.
std::map<std::string, std::string> first_frame_env(const test::DevTree& tree) {
    auto env = tree.env();
    env["VELTMARK_QUIT_AFTER_FIRST_FRAME"] = "1";
    return env;
}

}  // namespace

TEST(Startup, LauncherWindowIsFixedAt1000By666) {
    test::DevTree tree;
    auto r = run_process({launcher_executable()}, first_frame_env(tree));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The first frame must report the main window's title, its fixed 1000x666 size, no resizing
    // and a border.
    EXPECT_NE(r.out.find("Window: first frame: title=\"Veltmark Launcher\" size=1000x666 "
                         "resizable=no border=yes"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_NE(r.err.find("Launcher: Starting MAIN PROCESS"), std::string::npos);
    // The log file lies in the launcher directory.
    EXPECT_TRUE(fs::exists(tree.launcher_directory() + "/launcher.log"));
}

TEST(Startup, DevmodeSyntaxErrorStopsBeforeAnyWindow) {
    test::DevTree tree;
    // The trailing comma makes this invalid JSON. The devmode box must come out on standard
    // output, with exit code 1 and no window.
    tree.write_devmode("{\"log_level\": \"debug\",}");
    auto r = run_process({launcher_executable()}, first_frame_env(tree));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.rfind("'devmode.conf contains an error!'\n'devmode.conf:\\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("Window:"), std::string::npos);

    // Well-formed JSON that is an array rather than an object is refused the same way.
    tree.write_devmode("[\"not\", \"an\", \"object\"]");
    r = run_process({launcher_executable()}, first_frame_env(tree));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("must be a JSON object"), std::string::npos) << r.out;
}

TEST(Startup, MissingConfigurationSelectionIsReported) {
    TempDir top, local;
    // Builds a bare tree: only the resources folder, with the launcher's resources linked in from
    // the source tree, and no configuration selection file.
    fs::create_directories(top / "resources");
    fs::create_directory_symlink(fs::path(source_dir()) / "resources/VeltmarkLauncher",
                                 top / "resources/VeltmarkLauncher");
    auto r = run_process({launcher_executable()}, {{"VELTMARK_TREE_TOP", top.str()},
                                                   {"LOCALAPPDATA", local.str()},
                                                   {"VELTMARK_QUIT_AFTER_FIRST_FRAME", "1"}});
    EXPECT_EQ(r.exit_code, 1);
    // The error box names the missing selection file and points at config_select.sample. Standard
    // error gets a Config log line.
    EXPECT_EQ(r.out.rfind("'Error'\n'The configuration selection file ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("config_select.sample"), std::string::npos);
    EXPECT_NE(r.err.find("Config: "), std::string::npos) << r.err;
}

}  // namespace veltmark

namespace veltmark {

TEST(Startup, UpdateOptionOpensTheBorderlessUpdaterWindow) {
    test::DevTree tree;
    auto env = tree.env();
    env["VELTMARK_QUIT_AFTER_FIRST_FRAME"] = "1";
    // Arguments after "--" go to the launcher. -u with an old executable's path starts the
    // updater, which prints a line first and opens a 400x150 window without a border.
    auto r = test::run_process(
        {test::launcher_executable(), "--", "-u", "/opt/old/VeltmarkLauncher"}, env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("launching self updater\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Window: first frame: title=\"Veltmark Launcher updater\" size=400x150 "
                         "resizable=no border=no"),
              std::string::npos)
        << r.out;
}

TEST(Startup, LauncherOptionsAfterTheSeparator) {
    test::DevTree tree;
    // --help must succeed and list the updater, basedir and dummy options on standard output.
    auto help = test::run_process({test::launcher_executable(), "--", "--help"}, tree.env());
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("Run the self updater. OLD_EXECUTABLE is the file to be updated."),
              std::string::npos);
    EXPECT_NE(help.out.find("Specify the basedir for the launcher"), std::string::npos);
    EXPECT_NE(help.out.find("Dummy switch to test autoupdate"), std::string::npos);

    // Help on standard output, a bad option's usage on standard error.
    EXPECT_EQ(help.err.find("Run the self updater."), std::string::npos) << help.err;

    auto bad =
        test::run_process({test::launcher_executable(), "--", "--no-such-option"}, tree.env());
    // An unknown option ends with code 2 and puts the usage and error lines on standard error,
    // before any window opens.
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("Usage"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("VeltmarkLauncher: error: "), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out.find("Usage"), std::string::npos) << bad.out;
    EXPECT_EQ(bad.out.find("Window:"), std::string::npos);
}

TEST(Startup, ABasedirThatCannotBeCreatedIsShownAndTheWindowStillOpens) {
    test::DevTree tree;
    // A plain file named blocker makes creating blocker/sub fail, since a file cannot hold a
    // folder.
    write_file(tree.top() / "blocker", "file");
    const std::string wanted = (tree.top() / "blocker" / "sub").string();
    auto env = tree.env();
    env["VELTMARK_QUIT_AFTER_FIRST_FRAME"] = "1";
    auto r = test::run_process({test::launcher_executable(), "--", "-d", wanted}, env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The box names the wanted path and the launcher directory that stays in use. The doubled
    // backslash is a literal backslash-n in the printed text.
    EXPECT_EQ(
        r.out.rfind("'Error while setting launcher directory'\n'Could not create directory " +
                        wanted + "\\n Setting will stay on " + tree.launcher_directory() + "'\n",
                    0),
        0u)
        << r.out;
    EXPECT_NE(r.out.find("Window: first frame: title=\"Veltmark Launcher\""), std::string::npos);
}

TEST(Startup, ABackgroundChildReadsNoSettingsAndOpensNoWindow) {
    test::DevTree tree;
    // Writes a broken config.json that the background child must neither read, log about nor
    // rewrite.
    test::write_file(tree.launcher_directory() + "/config.json", "{ not json");
    auto env = tree.env();
    env["VELTMARK_QUIT_AFTER_FIRST_FRAME"] = "1";
    auto r = test::run_process({test::launcher_executable(), "--background-task"}, env,
                               R"({"action": "echo", "function": "diag_echo", "args": [1]})"
                               "\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("Window:"), std::string::npos);
    EXPECT_EQ(r.err.find("Settings:"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\"status\":\"resolve\""), std::string::npos) << r.out;
    // The file is compared byte for byte after the run, so any rewrite would show.
    EXPECT_EQ(test::read_file(tree.launcher_directory() + "/config.json"), "{ not json");
}

// One launcher per data folder: a second start brings the first one's window
// to the front and ends; once the first has ended, the lock file it left
// behind does not stop the next start.
TEST(Startup, ASecondLauncherOnTheSameDataFolderDefersToTheFirst) {
    using namespace std::chrono_literals;
    test::DevTree tree;
    auto env = tree.env();
    // Unlike first_frame_env, this flag only reports the first frame, so the first launcher keeps
    // running until the SIGTERM below.
    env["VELTMARK_REPORT_FIRST_FRAME"] = "1";
    test::RunningProcess first({launcher_executable()}, env);
    ASSERT_TRUE(first.wait_for_output("Window: first frame", 60s)) << first.output().err;

    // The second start uses the same tree and so the same data folder. It must end with code 0,
    // open no window and name the first launcher's process id.
    auto second = run_process({launcher_executable()}, first_frame_env(tree));
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(second.out.find("Window:"), std::string::npos) << second.out;
    EXPECT_NE(second.err.find("SingleInstance: The launcher already runs as process " +
                              std::to_string(first.pid()) +
                              "; its window was asked to come to the front."),
              std::string::npos)
        << second.err;
    // The first launcher must log the second start's request for its window.
    EXPECT_TRUE(first.wait_for_output("SingleInstance: A second start asked for the window.", 10s))
        << first.output().err;

    first.send_signal(SIGTERM);
    // finish waits up to 30 seconds for the first launcher to end before the third start tries the
    // same folder.
    first.finish(30s);
    auto third = run_process({launcher_executable()}, first_frame_env(tree));
    EXPECT_NE(third.out.find("Window: first frame"), std::string::npos) << third.out << third.err;
}

// A launcher that holds the folder but does not answer is named in a box.
TEST(Startup, ALauncherThatDoesNotAnswerIsNamed) {
    test::DevTree tree;
    fs::create_directories(tree.launcher_directory());
    // The test process itself takes launcher.lock, so no launcher is there to answer. try_lock
    // returns a variant that holds a FileLock on success.
    auto lock = platform::FileLock::try_lock(tree.launcher_directory() + "/launcher.lock");
    ASSERT_TRUE(std::holds_alternative<platform::FileLock>(lock));
    auto r = run_process({launcher_executable()}, first_frame_env(tree));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Standard output holds only the box, quoted title then quoted text, naming this test's own
    // process id as the holder. The exit code is still 0.
    EXPECT_EQ(r.out, "'Veltmark Launcher'\n'Veltmark Launcher is already running (process " +
                         std::to_string(getpid()) +
                         "). Use its window, or close it before starting another.'\n");
}

}  // namespace veltmark
