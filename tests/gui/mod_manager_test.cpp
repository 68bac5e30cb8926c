/*
 * Tests ModManager in several ways. A Fixture gives it settings over a separate launcher tree and
 * then feeds it a check result directly, as the prepare_and_check task would resolve it, instead
 * of running that task. The tests then read server selection, mod lists, logging and sync progress
 * back from the manager and its settings. Other tests start real child tasks: downloading the
 * metadata from a loopback HTTP server, and launching a game whose Steam and executables are
 * recording programs. The test that lists the started protocols checks them against the task table
 * at compile-time iteration.
 */
#include "gui/mod_manager.h"

#include <gtest/gtest.h>

#include <QTest>

#include "support/dev_tree.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/qt_app.h"
#include "support/run_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "sync/setting_fields.h"

namespace veltmark {

using json = nlohmann::json;

namespace {

Mod mod(const std::string& folder, bool optional = false, bool selected = false) {
    Mod m(folder, optional, "/mods", "http://master/" + folder + ".torrent",
          std::string("2016-05-01"), folder.substr(1));
    m.selected = selected;
    return m;
}

Server server(const std::string& name, std::vector<Mod> mods, json teamspeak = nullptr,
              std::optional<bool> battleye = true) {
    Server s(name, "127.0.0.1", 2302, "hunter2", std::move(teamspeak), battleye);
    s.set_mods(std::move(mods));
    return s;
}

// Reduces mods to their folder names, in order, so whole lists compare in one assertion.
std::vector<std::string> folders(const std::vector<Mod>& mods) {
    std::vector<std::string> out;
    for (const auto& m : mods) out.push_back(m.foldername);
    return out;
}

// A ModManager over settings of its own launcher directory, after a check
// that found two base mods, two servers and a launcher record.
struct Fixture {
    test::DevTree tree;
    // The task children find the tree and its launcher directory in their environment.
    test::ScopedEnv local{"LOCALAPPDATA", tree.env().at("LOCALAPPDATA")};
    test::ScopedEnv top{"VELTMARK_TREE_TOP", tree.env().at("VELTMARK_TREE_TOP")};
    std::optional<Settings> settings;
    std::optional<ModManager> manager;

    Fixture() {
        test::qt_app();
        settings.emplace(tree.folders(), layer_setting_fields());
        manager.emplace(*settings, TaskContext{QString::fromStdString(test::launcher_executable()),
                                               nullptr, std::nullopt});
    }

    // The base mods are @base and @opt (optional, unselected). Alpha has no TeamSpeak of its own
    // and BattlEye true, with @alpha and the selected optional @alpha_opt. Bravo has "bravo.ts"
    // and no BattlEye value. The top-level TeamSpeak and BattlEye come from the arguments.
    void check(json teamspeak = "ts.example.org", json battleye = false) {
        Mod launcher("Launcher", false, "/base", "http://master/Launcher.torrent",
                     std::string("2016"));
        launcher.is_launcher = true;
        manager->on_prepare_and_check_resolve(json{
            {"msg", "Checking mods finished"},
            {"mods", json::array({mod("@base"), mod("@opt", true, false)})},
            {"launcher", launcher},
            {"servers",
             json::array({server("Alpha", {mod("@alpha"), mod("@alpha_opt", true, true)}),
                          server("Bravo", {mod("@bravo")}, "bravo.ts", std::nullopt)})},
            {"teamspeak", teamspeak},
            {"battleye", battleye}}.get<CheckResult>());
    }
};

}  // namespace

// A starter starts only the protocols ModManager lists (checked when it is
// compiled); each of them must be a task the children can run.
TEST(ModManager, EveryTaskItStartsIsInTheTaskTable) {
    std::vector<std::string> started;
    // The lambda runs once per protocol type. Each type's function name must map in the task table
    // to exactly run_typed_task for that same type.
    ModManager::StartedTasks::for_each([&]<class P>() {
        started.push_back(P::function);
        EXPECT_EQ(launcher_task_table().find(P::function), &run_typed_task<P>)
            << P::function << " is started but not in the task table";
    });
    EXPECT_EQ(started, (std::vector<std::string>{"get_mod_descriptions", "prepare_and_check",
                                                 "sync_all", "prepare_all", "query_servers",
                                                 "symlink_mod", "make_torrent"}));
}

TEST(ModManager, GetModsCombinesBaseAndServerModsByTheFlags) {
    Fixture f;
    f.check();
    auto& m = *f.manager;
    m.select_server("Alpha");
    // With no flags, the result is base mods then the selected server's mods, including the
    // unselected optional @opt.
    EXPECT_EQ(folders(m.get_mods()),
              (std::vector<std::string>{"@base", "@opt", "@alpha", "@alpha_opt"}));
    // A first argument of true drops @opt, which is optional and unselected, while the selected
    // @alpha_opt stays.
    EXPECT_EQ(folders(m.get_mods(true)),
              (std::vector<std::string>{"@base", "@alpha", "@alpha_opt"}));
    // The second argument set to false leaves out the base mods, and the third set to false leaves
    // out the server mods.
    EXPECT_EQ(folders(m.get_mods(false, false)),
              (std::vector<std::string>{"@alpha", "@alpha_opt"}));
    EXPECT_EQ(folders(m.get_mods(false, true, false)), (std::vector<std::string>{"@base", "@opt"}));
    // A fourth argument of true adds every server's mods, here Bravo's @bravo after Alpha's.
    EXPECT_EQ(folders(m.get_mods(false, true, true, true)),
              (std::vector<std::string>{"@base", "@opt", "@alpha", "@alpha_opt", "@bravo"}));
    // Choosing no server leaves only the base mods and stores null as the selection.
    m.select_server(nullptr);
    EXPECT_EQ(folders(m.get_mods()), (std::vector<std::string>{"@base", "@opt"}));
    EXPECT_TRUE(f.settings->get("selected_server").is_null());
}

TEST(ModManager, ServerSelectionAndItsSelfProtection) {
    Fixture f;
    auto& m = *f.manager;
    // Before any check there are no servers to select, so selection fails.
    EXPECT_THROW(m.select_server("Alpha"), std::logic_error);
    f.check();
    // Right after a check nothing has been selected yet, so reading the selection throws with
    // exactly this text.
    try {
        m.get_selected_server();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(
            e.what(),
            "Self protection: can't get selected server. Selection is \"False\". Report this bug!");
    }
    EXPECT_THROW(m.select_server(false), std::logic_error);

    test::LogCapture log;
    // The first server, Alpha, is picked, stored in the settings and flagged selected.
    EXPECT_EQ(m.select_first_server_available(), "Alpha");
    EXPECT_EQ(f.settings->get("selected_server"), "Alpha");
    EXPECT_TRUE(m.get_servers()[0].selected);
    // Selecting another server clears the previous flag, so one server at most is flagged.
    m.select_server("Bravo");
    EXPECT_FALSE(m.get_servers()[0].selected);
    EXPECT_TRUE(m.get_servers()[1].selected);
    EXPECT_EQ(m.get_selected_server()->name, "Bravo");
    std::vector<std::string> selections;
    // rfind at position 0 is a prefix test, keeping only the selection log lines.
    for (const auto& line : log.lines())
        if (line.rfind("select_server:", 0) == 0) selections.push_back(line);
    EXPECT_EQ(selections, (std::vector<std::string>{"select_server: Selected Alpha",
                                                    "select_server: Selected Bravo"}));

    try {
        // An unknown name throws and, as checked next, leaves no server flagged.
        m.select_server("Charlie");
        FAIL();
    } catch (const KeyNotFoundError& e) {
        EXPECT_STREQ(e.what(), "Unknown server: Charlie");
    }
    EXPECT_FALSE(m.get_servers()[0].selected || m.get_servers()[1].selected);

    // A stored name that no longer matches any server makes reading the selection throw.
    f.settings->set("selected_server", "Gone");
    EXPECT_THROW(m.get_selected_server(), KeyNotFoundError);
}

TEST(ModManager, CheckResultIsTakenOverAndLogged) {
    Fixture f;
    test::LogCapture log;
    f.check();
    auto& m = *f.manager;
    EXPECT_EQ(folders(m.get_mods(false, true, false)), (std::vector<std::string>{"@base", "@opt"}));
    ASSERT_TRUE(m.get_launcher());
    EXPECT_TRUE(m.get_launcher()->is_launcher);
    EXPECT_EQ(m.get_servers().size(), 2u);
    // Bravo was built with std::nullopt, and that survives the conversion through JSON as nullopt
    // rather than false.
    EXPECT_EQ(m.get_servers()[1].battleye, std::nullopt);
    EXPECT_EQ(m.get_teamspeak(), "ts.example.org");
    EXPECT_EQ(m.get_battleye(), false);
    auto text = log.text();
    EXPECT_NE(text.find("ModManager: Got base mods:\n" + mod("@base").to_string() + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ModManager: Got servers:\n"), std::string::npos);
    EXPECT_NE(text.find("ModManager: Got launcher:\n"), std::string::npos);
    EXPECT_NE(text.find("ModManager: Got base teamspeak:\nts.example.org"), std::string::npos);
    EXPECT_NE(text.find("ModManager: Got base battleye:\nFalse"), std::string::npos);
    // The server password must never appear in the log.
    EXPECT_EQ(text.find("hunter2"), std::string::npos);

    // After reset, base mods, servers and launcher record are all gone.
    m.reset();
    EXPECT_TRUE(m.get_mods(false, true, false).empty());
    EXPECT_TRUE(m.get_servers().empty());
    EXPECT_FALSE(m.get_launcher());
}

TEST(ModManager, SyncProgressMarksTheStoredRecordsComplete) {
    Fixture f;
    f.check();
    auto& m = *f.manager;
    m.select_server("Alpha");
    // As the sync sends them.
    m.on_sync_all_progress(
        json{{"msg", "[@alpha] Mod synchronized."}, {"workaround_finished", "@alpha"}}
            .get<SyncProgress>(),
        1.0);
    m.on_sync_all_progress(
        json{{"msg", "[@base] Mod synchronized."}, {"workaround_finished", "@base"}}
            .get<SyncProgress>(),
        1.0);
    auto mods = m.get_mods();
    // The indices follow get_mods' order: @base, @opt, @alpha.
    EXPECT_EQ(mods[0].up_to_date, true);          // @base
    EXPECT_EQ(mods[1].up_to_date, std::nullopt);  // @opt
    EXPECT_EQ(mods[2].up_to_date, true);          // @alpha
}

TEST(ModManager, MetadataDownloadStoresTheDocumentOrResets) {
    const json document = {
        {"protocol", "1.0"}, {"mods", json::array()}, {"servers", json::array()}};
    bool serve = true;
    // The route reads serve by reference, so setting it false later turns the following requests
    // into 404s.
    test::HttpServer http([&](httplib::Server& s) {
        s.Get("/metadata.json", [&](const httplib::Request&, httplib::Response& res) {
            if (serve)
                res.set_content(document.dump(), "application/json");
            else
                res.status = 404;
        });
    });
    Fixture f;
    // Developer overrides point the launcher's metadata download at this loopback server.
    f.tree.write_devmode(
        json{{"launcher_domain", http.host()}, {"metadata_path", "/metadata.json"}}.dump());
    f.check();
    auto& m = *f.manager;

    // A dry run (the watchdog) changes nothing; the caller's handler comes after ours.
    json seen_by_caller;
    // On a dry run the caller's handler, added after the start, still gets the document under
    // "data", but the cache stays null.
    auto dry = m.download_mod_description(true);
    dry->add_resolve_handler([&](const json& d) { seen_by_caller = d; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dry->is_open(); }, 20000));
    EXPECT_EQ(dry->state(), TaskState::resolved) << dry->last_data();
    EXPECT_EQ(seen_by_caller["data"], document);
    EXPECT_TRUE(f.settings->get("mod_data_cache").is_null());

    json cache_when_caller_ran;
    auto real = m.download_mod_description();
    // The caller's handler reads the cache, proving the manager's own handler stored the document
    // before it ran.
    real->add_resolve_handler(
        [&](const json&) { cache_when_caller_ran = f.settings->get("mod_data_cache"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !real->is_open(); }, 20000));
    EXPECT_EQ(f.settings->get("mod_data_cache"), document);
    EXPECT_EQ(cache_when_caller_ran, document);

    // A failed download rejects and empties the servers, while the cached document from the last
    // success is kept.
    serve = false;
    auto failing = m.download_mod_description();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failing->is_open(); }, 20000));
    EXPECT_EQ(failing->state(), TaskState::rejected);
    EXPECT_TRUE(m.get_servers().empty());
    EXPECT_EQ(f.settings->get("mod_data_cache"), document);
}

}  // namespace veltmark

#include "support/fakes/fake_programs.h"
#include "support/fakes/in_memory_registry.h"
#include "support/fakes/recording_game_ui.h"

namespace veltmark {

// The game gets the selected server's TeamSpeak and BattlEye values, else the
// top-level ones; without a server, the top-level TeamSpeak and BattlEye on.
TEST(ModManager, RunTheGamePassesTheServerOrTheTopLevelValues) {
    test::ProcessNameLock lock;
    Fixture f;
    f.check("ts.example.org", false);
    test::TempDir tmp;
    // Arma3.exe is a stub; the three game executables and Steam are recording programs that write
    // down the arguments they were started with.
    const auto game = tmp / "Arma 3", steam = tmp / "Steam/steam.exe";
    test::write_file(game / "Arma3.exe", "MZ");
    for (const char* name : {Arma::BATTLEYE_EXE, Arma::EXE_32, Arma::EXE_64})
        test::write_recording_program(game / name);
    test::write_recording_program(steam);
    for (const char* key : {"run_facetracknoir", "run_trackir", "run_opentrack"})
        f.settings->set(key, false);
    test::InMemoryRegistry registry;
    ArmaSources sources;
    sources.overrides =
        Devmode(json{{"arma_path", game.string()}, {"steam_executable", steam.string()}});
    sources.registry = &registry;
    sources.launcher_directory = (tmp / "launcher").string();
    sources.os_is_64bit = true;
    Arma arma(std::move(sources));
    test::RecordingGameUi ui;
    ArmaTracker tracker;
    std::vector<std::vector<std::string>> ts_calls;
    TeamspeakHooks teamspeak;
    // TeamSpeak is not started; each call's addresses are kept, so the last call shows which
    // TeamSpeak the game was given.
    teamspeak.run_and_connect = [&](const std::vector<std::string>& addresses, const ErrorReport&) {
        ts_calls.push_back(addresses);
    };
    const GameContext game_context{*f.settings, arma, ui, tracker, teamspeak};

    // The old Steam record is deleted first, so the wait only sees this run's arguments; an empty
    // list means no record came.
    auto play = [&]() {
        std::filesystem::remove(test::record_of(steam));
        f.manager->run_the_game(game_context);
        auto args = test::wait_for_record(steam);
        return args ? *args : std::vector<std::string>{};
    };
    auto has = [](const std::vector<std::string>& args, const std::string& arg) {
        return std::find(args.begin(), args.end(), arg) != args.end();
    };

    // With no server, BattlEye is on (-usebe) even though the top-level value given to the check
    // was false.
    f.manager->select_server(nullptr);
    auto args = play();
    ASSERT_FALSE(args.empty());
    EXPECT_TRUE(has(args, "-usebe"));
    EXPECT_EQ(ts_calls.back(), (std::vector<std::string>{"ts.example.org"}));

    f.manager->select_server("Bravo");  // its own TeamSpeak, no BattlEye value
    args = play();
    EXPECT_FALSE(has(args, "-usebe"));
    // The address and password come from Bravo's server record.
    EXPECT_TRUE(has(args, "-connect=127.0.0.1"));
    EXPECT_TRUE(has(args, "-password=hunter2"));
    EXPECT_EQ(ts_calls.back(), (std::vector<std::string>{"bravo.ts"}));

    f.manager->select_server("Alpha");  // no TeamSpeak of its own, BattlEye on
    args = play();
    EXPECT_TRUE(has(args, "-usebe"));
    EXPECT_EQ(ts_calls.back(), (std::vector<std::string>{"ts.example.org"}));
}

}  // namespace veltmark
