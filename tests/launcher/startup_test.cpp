// The executable's start in its roles, run for real (offscreen).
#include <gtest/gtest.h>

#include <filesystem>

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
    EXPECT_NE(r.out.find("Window: first frame: title=\"Veltmark Launcher\" size=1000x666 "
                         "resizable=no border=yes"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_NE(r.err.find("Para: Starting MAIN PROCESS"), std::string::npos);
    // The log file lies in the launcher directory.
    EXPECT_TRUE(fs::exists(tree.launcher_directory() + "/launcher.log"));
}

TEST(Startup, DevmodeSyntaxErrorStopsBeforeAnyWindow) {
    test::DevTree tree;
    tree.write_devmode("{\"log_level\": \"debug\",}");
    auto r = run_process({launcher_executable()}, first_frame_env(tree));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.rfind("'devmode.conf contains an error!'\n'devmode.conf:\\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("Window:"), std::string::npos);

    tree.write_devmode("[\"not\", \"an\", \"object\"]");
    r = run_process({launcher_executable()}, first_frame_env(tree));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("must be a JSON object"), std::string::npos) << r.out;
}

TEST(Startup, MissingConfigurationSelectionIsReported) {
    TempDir top, local;
    fs::create_directories(top / "resources");
    fs::create_directory_symlink(fs::path(source_dir()) / "resources/VeltmarkLauncher",
                                 top / "resources/VeltmarkLauncher");
    auto r = run_process({launcher_executable()}, {{"VELTMARK_TREE_TOP", top.str()},
                                                   {"LOCALAPPDATA", local.str()},
                                                   {"VELTMARK_QUIT_AFTER_FIRST_FRAME", "1"}});
    EXPECT_EQ(r.exit_code, 1);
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
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("Usage"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("VeltmarkLauncher: error: "), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out.find("Usage"), std::string::npos) << bad.out;
    EXPECT_EQ(bad.out.find("Window:"), std::string::npos);
}

TEST(Startup, ABasedirThatCannotBeCreatedIsShownAndTheWindowStillOpens) {
    test::DevTree tree;
    write_file(tree.top() / "blocker", "file");
    const std::string wanted = (tree.top() / "blocker" / "sub").string();
    auto env = tree.env();
    env["VELTMARK_QUIT_AFTER_FIRST_FRAME"] = "1";
    auto r = test::run_process({test::launcher_executable(), "--", "-d", wanted}, env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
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
    EXPECT_EQ(test::read_file(tree.launcher_directory() + "/config.json"), "{ not json");
}

}  // namespace veltmark
