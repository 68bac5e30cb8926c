// The executable's start in its roles, run for real (offscreen).
#include <filesystem>
#include <gtest/gtest.h>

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

// A development tree of our own: the real resources, our own devmode.conf.
struct Tree {
    TempDir top, local;
    Tree() {
        fs::create_directory_symlink(fs::path(source_dir()) / "resources", top / "resources");
        fs::create_directory_symlink(fs::path(source_dir()) / "common_resources", top / "common_resources");
    }
    std::map<std::string, std::string> env() const {
        return {{"VELTMARK_TREE_TOP", top.str()},
                {"LOCALAPPDATA", local.str()},
                {"VELTMARK_QUIT_AFTER_FIRST_FRAME", "1"}};
    }
};

}  // namespace

TEST(Startup, LauncherWindowIsFixedAt1000By666) {
    Tree tree;
    auto r = run_process({launcher_executable()}, tree.env());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Window: first frame: title=\"Veltmark Launcher\" size=1000x666 resizable=no border=yes"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_NE(r.err.find("Para: Starting MAIN PROCESS"), std::string::npos);
    // The log file lies in the launcher directory.
    EXPECT_TRUE(fs::exists(tree.local / "Veltmark Launcher/launcher.log"));
}

TEST(Startup, DevmodeSyntaxErrorStopsBeforeAnyWindow) {
    Tree tree;
    write_file(tree.top / "devmode.conf", "{\"log_level\": \"debug\",}");
    auto r = run_process({launcher_executable()}, tree.env());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.rfind("'devmode.conf contains an error!'\n'devmode.conf:\\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("Window:"), std::string::npos);

    write_file(tree.top / "devmode.conf", "[\"not\", \"an\", \"object\"]");
    r = run_process({launcher_executable()}, tree.env());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("must be a JSON object"), std::string::npos) << r.out;
}

TEST(Startup, MissingConfigurationSelectionIsReported) {
    TempDir top, local;
    fs::create_directories(top / "resources");
    fs::create_directory_symlink(fs::path(source_dir()) / "resources/VeltmarkLauncher", top / "resources/VeltmarkLauncher");
    auto r = run_process({launcher_executable()}, {{"VELTMARK_TREE_TOP", top.str()}, {"LOCALAPPDATA", local.str()},
                                                   {"VELTMARK_QUIT_AFTER_FIRST_FRAME", "1"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.rfind("'Error'\n'The configuration selection file ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("config_select.sample"), std::string::npos);
    EXPECT_NE(r.err.find("Config: "), std::string::npos) << r.err;
}

}  // namespace veltmark
