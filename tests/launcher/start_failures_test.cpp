// How the real executable meets a hostile start.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/dev_tree.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace veltmark {

using test::launcher_executable;
using test::run_process;

namespace {

constexpr const char* CRASH_TITLE = "An error occurred. Copy it with Ctrl+C and submit a bug";

}  // namespace

TEST(StartFailures, ADevmodeKeyOfTheWrongTypeStopsWithTheDevmodeBox) {
    struct Case {
        const char* devmode;
        const char* reason;
    };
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
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::exists(xdg / "Veltmark Launcher" / "launcher.log"));
    EXPECT_TRUE(fs::is_empty(cwd.path()));
}

}  // namespace veltmark
