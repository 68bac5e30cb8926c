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
