// The launcher's synchronisation from end to end: ModManager drives real task
// children of the built executable against a master server on loopback
// (metadata over HTTP, torrents announced to opentracker and seeded by a
// libtorrent session) and a fake Arma 3 folder holding a copy of one mod.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "gui/mod_manager.h"
#include "gui/player_fixture.h"
#include "support/master_fixture.h"
#include "support/qt_app.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "sync/sync_task.h"
#include "utils/settings.h"

namespace veltmark {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr const char* REUSED = "@alpha";        // a copy lies in the Arma 3 folder
constexpr const char* DOWNLOADED = "@bravo";    // only the master has it
constexpr const char* SERVER_MOD = "@charlie";  // the server's own mod
constexpr const char* SERVER = "Veltmark Public";

// Hang bounds, far beyond what a run takes.
constexpr int QUICK_TASK_MS = 30000;
constexpr int SYNC_TASK_MS = 90000;

std::vector<test::MasterMod> master_mods() {
    return {{REUSED,
             {{"addons/alpha.pbo", 2 * 1024 * 1024},
              {"addons/alpha.pbo.bisign", 569},
              {"mod.cpp", 120}}},
            {DOWNLOADED, {{"addons/bravo.pbo", 200 * 1024}, {"readme.txt", 1500}}},
            {SERVER_MOD, {{"addons/sub/charlie.pbo", 150 * 1024 + 7}, {"meta.cpp", 64}}}};
}

json document_of(const test::MasterFixture& master) {
    return {{"protocol", "1.0"},
            {"mods", json::array({master.mod_map(REUSED), master.mod_map(DOWNLOADED)})},
            {"servers", json::array({{{"name", SERVER},
                                      {"ip", "127.0.0.1"},
                                      {"port", 2302},
                                      {"mods", json::array({master.mod_map(SERVER_MOD)})}}})}};
}

// One player's launcher driving its own ModManager.
class Launcher : public test::Player {
  public:
    explicit Launcher(const test::MasterFixture& master) : test::Player(master, REUSED) {
        manager_.emplace(settings(), tasks());
    }

    ModManager& manager() { return *manager_; }

    // Completeness of every mod of the last check, by folder name.
    std::map<std::string, std::optional<bool>> completeness() const {
        std::map<std::string, std::optional<bool>> out;
        for (const Mod& m : manager_->get_mods(false, true, true, true))
            out[m.foldername] = m.up_to_date;
        return out;
    }

  private:
    std::optional<ModManager> manager_;
};

const std::map<std::string, std::optional<bool>> ALL_INCOMPLETE = {
    {REUSED, false}, {DOWNLOADED, false}, {SERVER_MOD, false}};
const std::map<std::string, std::optional<bool>> ALL_COMPLETE = {
    {REUSED, true}, {DOWNLOADED, true}, {SERVER_MOD, true}};

// Runs the task to its end on the Qt event loop; its last message.
json finish(const std::shared_ptr<BackgroundTask>& task, int hang_bound_ms) {
    const bool ended = QTest::qWaitFor([&] { return !task->is_open(); }, hang_bound_ms);
    EXPECT_TRUE(ended) << task->action_name() << " did not end";
    return task->last_message();
}

std::size_t count_containing(const std::vector<std::string>& lines, const std::string& fragment) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& l) { return l.find(fragment) != std::string::npos; }));
}

// The check as the install screen runs it: the resolve handler of ModManager
// has taken the records over when it returns.
json check(Launcher& launcher, const json& document) {
    return finish(launcher.manager().prepare_and_check(document), QUICK_TASK_MS);
}

// Every file of the mod folder (through its link, if any) holds the master's bytes,
// and the folder holds nothing else.
void expect_same_as_master(const test::MasterFixture& master, const fs::path& folder,
                           const std::string& mod) {
    std::set<std::string> expected, found;
    for (const auto& rel : master.files(mod)) {
        expected.insert(rel);
        EXPECT_TRUE(test::read_file(folder / rel) == master.file_bytes(mod, rel))
            << mod << "/" << rel << " differs";
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            found.insert(fs::relative(entry.path(), folder).generic_string());
    EXPECT_EQ(found, expected) << mod;
}

struct SyncRun {
    json last;
    std::set<std::string> synchronized;  // workaround_finished folder names
};

SyncRun sync(Launcher& launcher, bool seed,
             const std::function<void(BackgroundTask&, const json&)>& on_progress = {}) {
    SyncRun run;
    auto task = launcher.manager().sync_all(seed);
    BackgroundTask* raw = task.get();
    task->add_progress_handler([&run, raw, on_progress](const json& data, double) {
        if (data.contains("workaround_finished"))
            run.synchronized.insert(data["workaround_finished"].get<std::string>());
        if (on_progress) on_progress(*raw, data);
    });
    run.last = finish(task, SYNC_TASK_MS);
    return run;
}

// An install sync that reports every mod synchronised, the manager marking
// each complete, and leaves every mod folder equal to the master's.
void expect_install_sync_of_every_mod(Launcher& launcher, const test::MasterFixture& master) {
    const SyncRun run = sync(launcher, false);
    ASSERT_EQ(run.last["status"], "resolve") << run.last;
    EXPECT_EQ(run.last["data"]["msg"], "Downloading mods finished.");
    EXPECT_EQ(run.synchronized, (std::set<std::string>{REUSED, DOWNLOADED, SERVER_MOD}));
    EXPECT_EQ(launcher.completeness(), ALL_COMPLETE);
    for (const char* mod : {REUSED, DOWNLOADED, SERVER_MOD})
        expect_same_as_master(master, launcher.mods_dir() / mod, mod);
}

struct PrepareRun {
    json last;
    std::vector<json> questions;     // special messages
    std::vector<std::string> texts;  // progress msg texts
};

// Install: every copy found is taken with the answer given; every mod still
// missing is left to the download.
PrepareRun prepare_all(Launcher& launcher, const std::string& reuse_action) {
    PrepareRun run;
    auto task = launcher.manager().prepare_all();
    BackgroundTask* raw = task.get();
    task->add_progress_handler([&run, raw, &reuse_action](const json& data, double) {
        if (data.contains("msg") && data["msg"].is_string())
            run.texts.push_back(data["msg"].get<std::string>());
        if (!data.contains("special_message")) return;
        const json& question = data["special_message"];
        run.questions.push_back(question);
        if (question["command"] == "mod_found_action") {
            raw->send_message("mod_reuse", {{"mod_name", question["params"]["mod_name"]},
                                            {"location", question["params"]["locations"][0]},
                                            {"action", reuse_action}});
        } else if (question["command"] == "missing_mods") {
            raw->send_message("mod_search", {{"action", "download"}, {"location", nullptr}});
        }
    });
    run.last = finish(task, QUICK_TASK_MS);
    return run;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Rewrites a file with other bytes of the same size and gives it back its
// modification time: only a hash could tell.
void replace_keeping_size_and_time(const fs::path& file, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_EQ(static_cast<std::size_t>(before.st_size), bytes.size());
    test::write_file(file, bytes);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

}  // namespace

// Metadata, check, install with a reused mod linked in, download, a quick
// re-check, a repair after a file changed size, and a seeding run ended by the
// owner of the task.
TEST(EndToEnd, InstallReusingALinkedCopyThenCheckRepairAndSeed) {
    test::MasterFixture master(master_mods());
    const json document = document_of(master);
    master.publish(document);
    Launcher launcher(master);
    ModManager& manager = launcher.manager();

    // The metadata arrives and is kept.
    json last = finish(manager.download_mod_description(), QUICK_TASK_MS);
    ASSERT_EQ(last["status"], "resolve") << last;
    EXPECT_EQ(last["data"]["msg"], "Downloading mods descriptions finished");
    ASSERT_EQ(launcher.settings().get("mod_data_cache"), document);

    // Nothing is on disk yet.
    last = check(launcher, launcher.settings().get("mod_data_cache"));
    ASSERT_EQ(last["status"], "resolve") << last;
    EXPECT_EQ(launcher.completeness(), ALL_INCOMPLETE);
    EXPECT_EQ(manager.select_first_server_available(), SERVER);
    for (const Mod& m : manager.get_mods(false, true, true, true))
        EXPECT_EQ(m.get_full_path(), (launcher.mods_dir() / m.foldername).string());
    launcher.new_log_lines();

    // Install: the copy found in the Arma 3 folder is linked, the rest left to the download.
    const PrepareRun install = prepare_all(launcher, "use");
    ASSERT_EQ(install.last["status"], "resolve") << install.last;
    ASSERT_EQ(install.questions.size(), 2u);
    EXPECT_EQ(
        install.questions[0],
        (json{{"command", "mod_found_action"},
              {"params", {{"mod_name", REUSED}, {"locations", {launcher.arma_copy().string()}}}}}));
    EXPECT_EQ(install.questions[1]["command"], "missing_mods");
    auto missing = install.questions[1]["params"].get<std::vector<std::string>>();
    std::sort(missing.begin(), missing.end());
    EXPECT_EQ(missing, (std::vector<std::string>{DOWNLOADED, SERVER_MOD}));
    EXPECT_TRUE(contains(install.texts, "Creating link for mod @alpha finished!"));
    const fs::path reused = launcher.mods_dir() / REUSED;
    ASSERT_TRUE(fs::is_symlink(reused));
    EXPECT_EQ(fs::read_symlink(reused), launcher.arma_copy());

    // The download: only what was missing comes from the seeder.
    ASSERT_NO_FATAL_FAILURE(expect_install_sync_of_every_mod(launcher, master));
    EXPECT_TRUE(fs::is_symlink(reused));
    const std::int64_t downloaded = master.size(DOWNLOADED) + master.size(SERVER_MOD);
    // The seeder's counters follow its transfers by up to a second.
    static_cast<void>(QTest::qWaitFor([&] { return master.uploaded() >= downloaded; }, 5000));
    EXPECT_GE(master.uploaded(), downloaded);
    EXPECT_LT(master.uploaded(), downloaded + master.size(REUSED) / 2);
    launcher.new_log_lines();

    // A fresh check finds everything complete without reading the files: a
    // change of content that keeps size and time goes unnoticed.
    const fs::path readme = launcher.mods_dir() / DOWNLOADED / "readme.txt";
    const std::string original = test::read_file(readme);
    replace_keeping_size_and_time(readme, std::string(original.size(), 'x'));
    last = check(launcher, document);
    ASSERT_EQ(last["status"], "resolve") << last;
    EXPECT_EQ(launcher.completeness(), ALL_COMPLETE);
    auto lines = launcher.new_log_lines();
    EXPECT_EQ(count_containing(lines, "Is_complete: Checking mod"), 3u);
    EXPECT_EQ(count_containing(lines, "Marking as not complete"), 0u);
    replace_keeping_size_and_time(readme, original);

    // A file is cut short: that mod alone is incomplete, and a sync repairs it
    // without checking the others again. A file that grew passes the quick
    // check (a longer file is accepted), and the sync's clean-up cuts it back.
    const fs::path damaged = launcher.mods_dir() / SERVER_MOD / "addons/sub/charlie.pbo";
    fs::resize_file(damaged, fs::file_size(damaged) / 2);
    {
        std::ofstream out(readme, std::ios::binary | std::ios::app);
        out << "grown";
    }
    last = check(launcher, document);
    ASSERT_EQ(last["status"], "resolve") << last;
    EXPECT_EQ(launcher.completeness(),
              (std::map<std::string, std::optional<bool>>{
                  {REUSED, true}, {DOWNLOADED, true}, {SERVER_MOD, false}}));
    EXPECT_EQ(count_containing(launcher.new_log_lines(),
                               "Is_complete: Some files seem to have been modified in the "
                               "meantime. Marking as not complete"),
              1u);

    const std::int64_t uploaded_before_repair = master.uploaded();
    SyncRun run = sync(launcher, false);
    ASSERT_EQ(run.last["status"], "resolve") << run.last;
    EXPECT_EQ(run.last["data"]["msg"], "Downloading mods finished.");
    EXPECT_EQ(run.synchronized, (std::set<std::string>{SERVER_MOD}));
    EXPECT_EQ(launcher.completeness(), ALL_COMPLETE);
    expect_same_as_master(master, launcher.mods_dir() / SERVER_MOD, SERVER_MOD);
    expect_same_as_master(master, launcher.mods_dir() / DOWNLOADED, DOWNLOADED);
    lines = launcher.new_log_lines();
    EXPECT_EQ(
        count_containing(lines, "Files of @charlie changed since the last sync, checking them"),
        1u);
    EXPECT_EQ(count_containing(lines, "changed since the last sync"), 1u);
    EXPECT_GT(master.uploaded(), uploaded_before_repair);

    last = check(launcher, document);
    ASSERT_EQ(last["status"], "resolve") << last;
    EXPECT_EQ(launcher.completeness(), ALL_COMPLETE);

    // Seeding until the owner asks the task to end; it changes nothing on disk.
    bool asked = false;
    run = sync(launcher, true, [&asked](BackgroundTask& task, const json& data) {
        if (!asked && data.contains("mods")) {
            asked = true;
            task.request_termination();
        }
    });
    EXPECT_TRUE(asked);
    ASSERT_EQ(run.last["status"], "resolve") << run.last;
    EXPECT_EQ(run.last["data"]["msg"], "Syncing finished.");
    EXPECT_TRUE(run.synchronized.empty());
    last = check(launcher, document);
    ASSERT_EQ(last["status"], "resolve") << last;
    EXPECT_EQ(launcher.completeness(), ALL_COMPLETE);
    for (const char* mod : {REUSED, DOWNLOADED, SERVER_MOD})
        expect_same_as_master(master, launcher.mods_dir() / mod, mod);
    // Each torrent file was fetched once; later syncs used the kept copy.
    EXPECT_EQ(master.torrent_requests(), 3);
}

// The same install taking the found copy by copying it into the mods folder.
TEST(EndToEnd, InstallReusingACopiedCopy) {
    test::MasterFixture master(master_mods());
    const json document = document_of(master);
    master.publish(document);
    Launcher launcher(master);
    ModManager& manager = launcher.manager();

    json last = check(launcher, document);
    ASSERT_EQ(last["status"], "resolve") << last;
    EXPECT_EQ(launcher.completeness(), ALL_INCOMPLETE);
    manager.select_first_server_available();

    const PrepareRun install = prepare_all(launcher, "copy");
    ASSERT_EQ(install.last["status"], "resolve") << install.last;
    ASSERT_EQ(install.questions.size(), 2u);
    EXPECT_EQ(install.questions[0]["command"], "mod_found_action");
    EXPECT_EQ(install.questions[1]["command"], "missing_mods");
    EXPECT_TRUE(contains(install.texts, "Copying mod @alpha finished!"));
    const fs::path reused = launcher.mods_dir() / REUSED;
    ASSERT_TRUE(fs::is_directory(reused));
    EXPECT_FALSE(fs::is_symlink(reused));
    expect_same_as_master(master, reused, REUSED);

    ASSERT_NO_FATAL_FAILURE(expect_install_sync_of_every_mod(launcher, master));
    // The copy in the Arma 3 folder is left as it was.
    expect_same_as_master(master, launcher.arma_copy(), REUSED);
    EXPECT_LT(master.uploaded(),
              master.size(DOWNLOADED) + master.size(SERVER_MOD) + master.size(REUSED) / 2);

    last = check(launcher, document);
    ASSERT_EQ(last["status"], "resolve") << last;
    EXPECT_EQ(launcher.completeness(), ALL_COMPLETE);
}

}  // namespace veltmark
