// The sync as the real "sync" child task of the built executable, started by
// ModManager and downloading over a loopback swarm.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <map>

#include "gui/mod_manager.h"
#include "support/dev_tree.h"
#include "support/http_server.h"
#include "support/qt_app.h"
#include "support/run_process.h"
#include "support/scoped_env.h"
#include "support/swarm.h"
#include "support/temp_dir.h"
#include "sync/setting_fields.h"
#include "sync/sync_task.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Maps each regular file below folder to its bytes, keyed by its path relative to folder. A
// missing folder gives an empty map, so comparing two trees also fails when the download never
// created the mod folder.
std::map<std::string, std::string> tree_of(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = test::read_file(entry.path());
    return files;
}

}  // namespace

TEST(SyncAllChild, DownloadsAMissingModAndTheManagerMarksItComplete) {
    test::qt_app();
    test::DevTree dev;
    test::TempDir source, mods;
    test::Tracker tracker;
    // The two files hold 400000 + 64 = 400064 bytes, the exact upload count the seeder must report
    // at the end.
    test::write_random_files(source / "@alpha", {{"addons/a.pbo", 400000}, {"mod.cpp", 64}});
    const std::string torrent = test::make_torrent(source / "@alpha", tracker.announce_url());
    tracker.start({test::info_hash_hex(torrent)});
    // The master serves only this torrent's URL, which the mod below names as its source.
    test::HttpServer master([&](httplib::Server& s) {
        s.Get("/torrents/@alpha.torrent", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(torrent, "application/x-bittorrent");
        });
    });
    test::Seeder seeder;
    seeder.seed(torrent, source.str());

    // The child inherits the tree, the launcher directory and a loopback-only session.
    test::ScopedEnv top("VELTMARK_TREE_TOP", dev.env().at("VELTMARK_TREE_TOP"));
    test::ScopedEnv local("LOCALAPPDATA", dev.env().at("LOCALAPPDATA"));
    test::ScopedEnv loopback(SYNC_LOOPBACK_ENV, "127.0.0.1");
    Settings settings(dev.folders(), layer_setting_fields());
    settings.set("selected_server", nullptr);
    ModManager manager(settings, TaskContext{QString::fromStdString(test::launcher_executable()),
                                             nullptr, std::nullopt});
    // The mod's folder is below mods, which starts empty, so every file of the torrent is missing.
    Mod alpha("@alpha", false, mods.str(), master.url("/torrents/@alpha.torrent"),
              std::string("2016-05-01"), "Alpha");
    // Marked out of date so that sync_all has this mod to download; the manager must turn the flag
    // back to true once the child reports it synchronized.
    alpha.up_to_date = false;
    // Hands the manager a finished check result as if a check had run, with alpha as its only mod
    // and no servers.
    manager.on_prepare_and_check_resolve(json{
        {"msg", "Checking mods finished"},
        {"mods", json::array({alpha})},
        {"launcher", nullptr},
        {"servers", json::array()},
        {"teamspeak", nullptr},
        {"battleye", nullptr}}.get<CheckResult>());

    auto task = manager.sync_all(false);
    std::vector<json> reports;
    // Collects every progress report from the child; the last one must be the mod's synchronized
    // message carrying workaround_finished.
    task->add_progress_handler([&](const json& data, double) { reports.push_back(data); });
    // A hang bound only: the download takes a second or two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !task->is_open(); }, 120000));
    ASSERT_EQ(task->state(), TaskState::resolved) << task->last_message();
    EXPECT_EQ(task->last_data(), (json{{"msg", "Downloading mods finished."}}));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(),
              (json{{"msg", "[@alpha] Mod synchronized."}, {"workaround_finished", "@alpha"}}));
    EXPECT_EQ(manager.get_mods().at(0).up_to_date, true);
    EXPECT_EQ(tree_of(mods / "@alpha"), tree_of(source / "@alpha"));
    // Every byte of both files came from the seeder: 400000 + 64.
    EXPECT_EQ(seeder.uploaded(), 400064);
}

}  // namespace veltmark
