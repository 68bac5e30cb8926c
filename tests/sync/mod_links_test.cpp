// The completeness cache and the link questions of a Mod record.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "sync/mod.h"

namespace fs = std::filesystem;

namespace veltmark {
namespace {

using test::LogCapture;
using test::TempDir;

// @chain links to middle, which links to final. get_real_full_path stops after one step and
// returns middle. A real folder is not a link, and its own path is returned.
TEST(ModLinks, LinkedFolderLeadsToTheFirstTargetOnly) {
    TempDir dir;
    fs::create_directories(dir / "final");
    fs::create_directories(dir / "mods" / "@real");
    fs::create_directory_symlink(dir / "final", dir / "middle");
    fs::create_directory_symlink(dir / "middle", dir / "mods" / "@chain");

    LogCapture log;
    const Mod chain("@chain", false, (dir / "mods").string());
    EXPECT_TRUE(chain.is_using_a_link());
    EXPECT_EQ(chain.get_real_full_path(), (dir / "middle").string());

    const Mod real("@real", false, (dir / "mods").string());
    EXPECT_FALSE(real.is_using_a_link());
    EXPECT_EQ(real.get_real_full_path(), (dir / "mods" / "@real").string());
    // Existing folders, linked or not, produce no log line.
    EXPECT_TRUE(log.lines().empty()) << log.text();
}

// A missing folder is not a link, and exactly one log line names it. The real path then falls back
// to the plain mods-folder join.
TEST(ModLinks, MissingFolderIsNoLinkAndLogsOneError) {
    TempDir dir;
    const Mod mod("@missing", false, dir.str());
    {
        LogCapture log;
        EXPECT_FALSE(mod.is_using_a_link());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.lines()[0].starts_with("is_using_a_link: Exception occurred: "))
            << log.text();
        EXPECT_NE(log.lines()[0].find("@missing"), std::string::npos) << log.text();
    }
    EXPECT_EQ(mod.get_real_full_path(), (dir / "@missing").string());
}

// The first Mod is built with its completeness already given, so is_complete answers from that
// state without logging or touching the disk.
TEST(ModLinks, CompletenessIsCheckedOnceAndForcedWithoutACheck) {
    TempDir appdata;
    const std::string metadata = (appdata / "mods_metadata").string();
    int plugin_checks = 0;
    const TsPluginsCheck plugins = [&](const std::string&, const std::vector<std::string>&) {
        ++plugin_checks;
        return true;
    };

    // Already known: the disk is not looked at.
    Mod known("@known", false, "/nonexistent", "http://x/t", std::string(), "", "0", false);
    {
        LogCapture log;
        EXPECT_FALSE(known.is_complete(metadata, plugins));
        EXPECT_TRUE(log.lines().empty()) << log.text();
    }
    // force_completion sets up_to_date to true, and is_complete then answers true.
    known.force_completion();
    EXPECT_TRUE(known.is_complete(metadata, plugins));
    EXPECT_EQ(known.up_to_date, true);

    // Unknown: checked once (no metadata file: not complete), then cached.
    Mod fresh("@fresh", false, appdata.str(), "http://x/t");
    LogCapture log;
    EXPECT_FALSE(fresh.is_complete(metadata, plugins));
    EXPECT_EQ(fresh.up_to_date, false);
    const std::size_t lines_after_check = log.lines().size();
    EXPECT_EQ(lines_after_check, 2u) << log.text();
    // The second call adds no log line, so the first result was cached.
    EXPECT_FALSE(fresh.is_complete(metadata, plugins));
    EXPECT_EQ(log.lines().size(), lines_after_check);
    fresh.force_completion();
    EXPECT_TRUE(fresh.is_complete(metadata, plugins));
    // The plugin callback is never called for either mod here.
    EXPECT_EQ(plugin_checks, 0);
}

}  // namespace
}  // namespace veltmark
