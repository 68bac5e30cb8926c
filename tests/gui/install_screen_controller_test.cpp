// The install screen's controller without a window, driving real task
// children against a master on loopback: from an empty disk to PLAY, seeding
// kept by policy around a fake game, limits passed to a running sync, a
// vanished server, and the application's stop during a sync.
#include "gui/install_screen/install_screen_controller.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <regex>

#include "gui/install_screen_fixture.h"
#include "publish/make_torrent.h"
#include "support/dev_tree.h"
#include "support/hostile_http_server.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/qt_app.h"
#include "support/sshd_server.h"
#include "sync/setting_fields.h"

namespace veltmark {

namespace {

using namespace test::install_screen;

std::size_t count_containing(const std::vector<std::string>& lines, const std::string& fragment) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& l) { return l.find(fragment) != std::string::npos; }));
}

}  // namespace

// First start without a mods directory: INSTALL; the copy found on disk is
// used, the rest downloaded; the sync ends in PLAY and seeding follows. A
// changed limit reaches the seeding sync; Play stops it and starts the game;
// once the game has ended seeding starts again; the application's stop ends
// the sync with its resume data saved.
TEST(InstallScreen, FromAnEmptyDiskToPlayThenSeedingAroundTheGame) {
    test::ProcessNameLock lock;
    test::MasterFixture master(master_mods());
    master.publish(document_of(master));
    Screen screen(master);
    fs::remove_all(screen.mods_dir());
    InstallScreenController& controller = screen.make_controller();
    EXPECT_EQ(controller.footer_text(), "VERSION: 1.16.0\nBUILD: 0123456");

    std::vector<std::string> reuse_asked, search_asked;
    QObject::connect(controller.preparation(), &PreparationQuestions::mod_reuse_asked,
                     [&](const QString& mod, const QStringList& locations) {
                         reuse_asked.push_back(mod.toStdString());
                         controller.preparation()->answer_mod_reuse(mod, locations.value(0), "use");
                     });
    QObject::connect(controller.preparation(), &PreparationQuestions::mod_search_asked,
                     [&](ModListController* missing) {
                         for (const Mod& mod : missing->mods())
                             search_asked.push_back(mod.foldername);
                         controller.preparation()->answer_mod_search("download");
                     });
    double highest_progress = 0;
    std::vector<std::string> secondary_lines;
    QObject::connect(controller.status(), &StatusLine::progress_changed, [&] {
        highest_progress = std::max(highest_progress, controller.status()->progress());
    });
    std::vector<std::string> main_lines;
    QObject::connect(controller.status(), &StatusLine::text_changed, [&] {
        main_lines.push_back(controller.status()->text().toStdString());
        if (!controller.status()->secondary().isEmpty())
            secondary_lines.push_back(controller.status()->secondary().toStdString());
    });

    controller.start();
    EXPECT_EQ(controller.action_button()->text(), "CHECKING...");
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS))
        << controller.status()->text().toStdString();
    EXPECT_EQ(controller.action_button()->text(), "INSTALL");
    EXPECT_EQ(controller.status()->text(),
              "You need to install or update mods. Your existing mods will be autodetected!");
    EXPECT_EQ(controller.selected_server_text(), SERVER);
    EXPECT_EQ(screen.settings().get("selected_server"), SERVER);
    EXPECT_EQ(controller.mods()->rowCount(), 3);

    controller.action_button()->release();
    ASSERT_TRUE(screen.wait_for(State::play, true, SYNC_MS))
        << controller.status()->text().toStdString();
    EXPECT_EQ(controller.status()->text(), "Ready to play");
    EXPECT_EQ(reuse_asked, (std::vector<std::string>{REUSED}));
    std::sort(search_asked.begin(), search_asked.end());
    EXPECT_EQ(search_asked, (std::vector<std::string>{DOWNLOADED, SERVER_MOD}));
    EXPECT_TRUE(fs::is_symlink(screen.mods_dir() / REUSED));
    for (const char* mod : {DOWNLOADED, SERVER_MOD})
        for (const auto& rel : master.files(mod))
            EXPECT_EQ(test::read_file(screen.mods_dir() / mod / rel), master.file_bytes(mod, rel));
    EXPECT_GT(highest_progress, 0);
    EXPECT_FALSE(secondary_lines.empty());
    // Each mod being downloaded shows its own share; the line says how much of how much.
    EXPECT_TRUE(std::any_of(secondary_lines.begin(), secondary_lines.end(),
                            [](const std::string& line) {
                                return std::regex_search(line, std::regex(R"(bravo \d+%)"));
                            }))
        << testing::PrintToString(secondary_lines);
    EXPECT_TRUE(std::any_of(main_lines.begin(), main_lines.end(), [](const std::string& line) {
        return std::regex_search(line, std::regex(R"(\d+\.\d of \d+\.\d MB$)"));
    })) << testing::PrintToString(main_lines);
    for (const ModState& mod : controller.mods()->mods())
        EXPECT_EQ(mod.state, "complete") << mod.name.toStdString();
    EXPECT_TRUE(screen.errors.empty()) << screen.errors.front();

    // The seeding upkeep starts a seeding sync within a second or two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.seeding(); }, 5000));
    screen.new_log_lines();
    screen.settings().set("max_download_speed", 512);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return count_containing(screen.new_log_lines(),
                                    "new speed limits: {\"max_download_speed\":512}") == 1;
        },
        QUICK_MS));

    // Play stops the seeding (policy while_not_playing) and starts the game.
    controller.action_button()->release();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fs::exists(test::record_of(screen.steam())); }, QUICK_MS));
    const auto args = test::wait_for_record(screen.steam());
    ASSERT_TRUE(args);
    EXPECT_NE(std::find(args->begin(), args->end(), "-connect=127.0.0.1"), args->end());
    EXPECT_TRUE(controller.action_button()->disabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.seeding(); }, QUICK_MS));
    // Until the game's process shows, the status says what is waited for,
    // also once the stopped seeding has ended.
    EXPECT_EQ(controller.status()->text(), "Starting Arma 3...");
    EXPECT_EQ(controller.status()->secondary(), "Waiting for Steam to start the game");

    // The game runs, then ends: seeding comes back and the button is enabled.
    {
        test::RunningCopy game(screen.arma_dir(), Arma::EXE_64);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return controller.status()->text() == "Arma 3 is running"; }, 3000))
            << controller.status()->text().toStdString();
        QTest::qWait(1000);
        EXPECT_FALSE(screen.seeding());
        EXPECT_TRUE(controller.action_button()->disabled());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.seeding(); }, 3000));
    EXPECT_FALSE(controller.action_button()->disabled());
    EXPECT_TRUE(controller.status()->text().startsWith("Ready to play"))
        << controller.status()->text().toStdString();

    // The application's stop lets the seeding sync end with each mod's state
    // kept: saved anew when its clean-up ran, left as the check found it otherwise.
    screen.new_log_lines();
    const auto task = controller.current_task();
    controller.application_stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !task->child_running(); },
                                BackgroundTask::STOP_TIMEOUT.count()));
    const auto lines = screen.new_log_lines();
    for (const char* mod : {REUSED, DOWNLOADED, SERVER_MOD}) {
        const std::string name(mod);
        EXPECT_EQ(count_containing(lines, "saving fast-resume metadata for mod " + name) +
                      count_containing(lines, "Mod " + name +
                                                  " was not cleaned in this seeding sync. "
                                                  "Keeping its metadata."),
                  1u)
            << mod;
        EXPECT_EQ(count_containing(lines, "Mod " + name + " is not a verified seed"), 0u) << mod;
    }
}

// A fresh metadata download brings the news and sends the launcher-statistics
// request; a server chosen earlier that the metadata no longer lists yields
// the notice, and the first server is selected and stored.
TEST(InstallScreen, AFreshCheckBringsNewsStatisticsAndTheVanishedServerNotice) {
    test::MasterFixture master(master_mods());
    master.publish(document_of(master));
    std::mutex mutex;
    std::vector<std::string> statistics;
    test::HttpServer community([&](httplib::Server& server) {
        server.Get("/News.MD", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("**Operation tonight** at 20:00", "text/markdown");
        });
        server.Get("/stats/launcher", [&](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex);
            statistics.push_back(req.get_param_value("domain"));
        });
    });
    Screen screen(master);
    screen.settings().set("selected_server", "Gone Server");
    InstallScreenController& controller =
        screen.make_controller([&](InstallScreenHooks&, InstallScreenOptions& options) {
            options.news_url = QString::fromStdString(community.url("/News.MD"));
            options.statistics_url = QString::fromStdString(community.url("/stats"));
            options.domain = "launcher.veltmark.example.org";
        });
    controller.start();
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.news()->text().isEmpty(); }, QUICK_MS));
    EXPECT_EQ(controller.news()->text(), "**Operation tonight** at 20:00");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard lock(mutex);
            return !statistics.empty();
        },
        QUICK_MS));
    EXPECT_EQ(statistics, (std::vector<std::string>{"launcher.veltmark.example.org"}));
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0],
              "The server you selected previously is not available anymore:\nGone Server\n\n"
              "The first server from the servers list has been automatically\n"
              "selected. To change that, click the server name.");
    EXPECT_EQ(screen.settings().get("selected_server"), SERVER);
    EXPECT_EQ(controller.selected_server_text(), SERVER);
}

// The news and the statistics request from a community web host that
// misbehaves: a trickling news text is dropped at its deadline, a long one
// shows its beginning, and an answer to the statistics that never ends is cut.
TEST(InstallScreen, NewsAndStatisticsStayWithinTheirLimits) {
    using test::HostileHttpServer;
    test::MasterFixture master(master_mods());
    master.publish(document_of(master));
    std::string long_news;
    for (int i = 0; long_news.size() < 300 * 1024; ++i)
        long_news += "* Item " + std::to_string(i) + " of the **operation** orders\n";
    HostileHttpServer community({
        {"/trickle.md", HostileHttpServer::trickle("**Tonight**", std::chrono::milliseconds(300))},
        {"/long.md", HostileHttpServer::ok(long_news, "text/markdown")},
        {"/stats/launcher", HostileHttpServer::endless(std::string(64 * 1024, 'x'))},
    });
    for (const char* path : {"/trickle.md", "/long.md"}) {
        SCOPED_TRACE(path);
        Screen screen(master);
        InstallScreenController& controller =
            screen.make_controller([&](InstallScreenHooks&, InstallScreenOptions& options) {
                options.news_url = QString::fromStdString(community.url(path));
                options.news_limits.total_time = std::chrono::seconds(1);
                options.statistics_url = QString::fromStdString(community.url("/stats"));
            });
        controller.start();
        ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS));
        if (std::string(path) == "/trickle.md") {
            // The dropped connection is the sign that the launcher gave up.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return community.abandoned("/trickle.md") == 1; }, QUICK_MS));
            QTest::qWait(200);
            EXPECT_TRUE(controller.news()->text().isEmpty())
                << controller.news()->text().toStdString();
        } else {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !controller.news()->text().isEmpty(); }, QUICK_MS));
            const QString news = controller.news()->text();
            EXPECT_LE(news.size(), 6200);
            EXPECT_TRUE(news.startsWith("* Item 0 of the **operation** orders\n"));
            EXPECT_TRUE(news.contains("The news goes on"));
        }
    }
    // Both statistics requests were cut off after their first kilobytes.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return community.abandoned("/stats/launcher") == 2; }, QUICK_MS));
    EXPECT_EQ(community.requests("/stats/launcher"), 2);
}

// A launcher record newer than the running packed launcher: UPGRADE; its
// press downloads the new executable and hands it to the updater.
TEST(InstallScreen, ANewerLauncherIsOfferedThenDownloadedAndHandedToTheUpdater) {
    constexpr const char* LAUNCHER = "VeltmarkLauncher";
    auto mods = master_mods();
    mods.push_back({LAUNCHER, {{"VeltmarkLauncher.exe", 200 * 1024}}});
    test::MasterFixture master(mods);
    json document = document_of(master);
    document["launcher"] = master.mod_map(LAUNCHER);
    document["launcher"]["version"] = "1.17.0";
    master.publish(document);
    Screen screen(master);
    const fs::path running = screen.work() / "installed" / "VeltmarkLauncher.exe";
    test::write_file(running, "the running launcher");
    std::vector<std::string> handed;
    int quits = 0;
    InstallScreenController& controller = screen.make_controller([&](InstallScreenHooks& hooks,
                                                                     InstallScreenOptions&) {
        hooks.upgrade.packed_executable = [&] {
            return std::optional<std::string>(running.string());
        };
        hooks.upgrade.request_update = [&](const std::string& downloaded, const std::string& old) {
            handed = {downloaded, old};
        };
        hooks.upgrade.quit_application = [&] { ++quits; };
    });

    controller.start();
    ASSERT_TRUE(screen.wait_for(State::self_upgrade, true, QUICK_MS))
        << controller.status()->text().toStdString();
    EXPECT_EQ(controller.action_button()->text(), "UPGRADE");

    controller.action_button()->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, SYNC_MS))
        << controller.status()->text().toStdString();
    // Downloaded into the folder the launcher keeps for its record, not beside its own files.
    const fs::path downloaded =
        fs::path(screen.settings().get("launcher_basedir").get<std::string>()) / "launcher_update" /
        LAUNCHER / "VeltmarkLauncher.exe";
    EXPECT_EQ(handed, (std::vector<std::string>{downloaded.string(), running.string()}));
    EXPECT_EQ(test::read_file(downloaded), master.file_bytes(LAUNCHER, "VeltmarkLauncher.exe"));
}

// A master that sends wrong types: a plain message naming the key and the mod,
// no crash report, and the cached document serves as for an unreachable master.
TEST(InstallScreen, AWrongTypedDocumentIsAPlainErrorAndTheCacheServes) {
    test::MasterFixture master(master_mods());
    const json good = document_of(master);
    json wrong = good;
    wrong["mods"][1]["version"] = nullptr;
    wrong["servers"][0]["password"] = "hunter2";
    master.publish(wrong);
    Screen screen(master);
    screen.settings().set("mod_data_cache", good);
    InstallScreenController& controller = screen.make_controller();

    controller.start();
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS))
        << controller.status()->text().toStdString();
    ASSERT_EQ(screen.errors.size(), 2u);
    EXPECT_EQ(screen.errors[0], std::string("The mod \"") + DOWNLOADED +
                                    "\" has a wrong \"version\" in the metadata: null\nIt should "
                                    "be a text.\nContact the master server owner!\n");
    EXPECT_EQ(screen.errors[1],
              "The launcher could not download mod requirements from the master server.\n\n"
              "Using cached data from the last time the launcher has been used.\n");
    EXPECT_EQ(controller.mods()->rowCount(), 3);
    EXPECT_EQ(screen.settings().get("mod_data_cache"), good);
}

// A master that cannot be reached at the first start is named with the likely
// causes, and the button tries again: once the master answers, the check runs.
TEST(InstallScreen, AnUnreachableMasterIsNamedAndTheButtonRetries) {
    test::MasterFixture master(master_mods());
    const json document = document_of(master);
    const int port = test::closed_port();
    const std::string domain = "127.0.0.1:" + std::to_string(port);
    const std::string path = master.devmode_overrides()["metadata_path"];
    const std::string address = "http://" + domain + path;
    Screen screen(master, {{"launcher_domain", domain}});
    InstallScreenController& controller =
        screen.make_controller([&](InstallScreenHooks&, InstallScreenOptions& options) {
            options.metadata_address = QString::fromStdString(address);
        });

    controller.start();
    ASSERT_TRUE(screen.wait_for(State::retry, true, QUICK_MS))
        << controller.status()->text().toStdString();
    EXPECT_EQ(controller.action_button()->text(), "RETRY");
    EXPECT_EQ(controller.selected_server_text(), "NO SERVER LIST");
    ASSERT_EQ(screen.errors.size(), 1u);
    for (const std::string& part :
         {std::string("Downloading metadata: Could not connect to the server."),
          "Master server: " + address, std::string("Check your internet connection."),
          std::string("Press RETRY to try again.")})
        EXPECT_NE(screen.errors[0].find(part), std::string::npos) << screen.errors[0];

    test::HttpServer back(
        [&](httplib::Server& server) {
            server.Get(path, [&](const httplib::Request&, httplib::Response& response) {
                response.set_content(document.dump(), "application/json");
            });
        },
        port);
    controller.action_button()->release();
    EXPECT_TRUE(screen.wait_for(State::install, true, QUICK_MS))
        << controller.status()->text().toStdString();
    EXPECT_EQ(controller.selected_server_text(), SERVER);
    EXPECT_EQ(screen.errors.size(), 1u);
}

// A running download can be cancelled, keeping what arrived, and INSTALL
// goes on from there; a download that stands still with nobody to get data
// from (the master gone) is told, and the player's retry checks anew.
TEST(InstallScreen, ADownloadIsCancelledOrToldWhenItStandsStill) {
    test::MasterFixture master(master_mods(2 * 1024 * 1024));
    master.publish(document_of(master));
    Screen screen(master, {{"download_stall_seconds", 2}});
    fs::remove_all(screen.mods_dir());
    master.set_upload_limit(48 * 1024);
    InstallScreenController& controller = screen.make_controller();
    screen.answer_dialogs_use_and_download();
    std::vector<std::pair<int, std::string>> questions;
    QObject::connect(&controller, &InstallScreenController::question,
                     [&](int token, const QString& text, const QString&) {
                         questions.emplace_back(token, text.toStdString());
                     });
    // The reused mod counts as done at once: beyond its share, data has arrived.
    const auto downloading = [&](double beyond_percent) {
        return QTest::qWaitFor(
            [&] {
                return controller.button_state() == State::cancel &&
                       !controller.action_button()->disabled() &&
                       controller.status()->progress() > beyond_percent;
            },
            SYNC_MS);
    };
    controller.start();
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS));

    controller.action_button()->release();
    ASSERT_TRUE(downloading(40)) << controller.status()->text().toStdString();
    EXPECT_EQ(controller.action_button()->text(), "CANCEL");
    const double kept = controller.status()->progress();
    controller.action_button()->release();
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS))
        << controller.status()->text().toStdString();
    EXPECT_EQ(controller.status()->text(), "Download cancelled. What was downloaded is kept.");
    EXPECT_TRUE(fs::exists(screen.mods_dir() / DOWNLOADED / "addons/bravo.pbo"));
    EXPECT_TRUE(screen.errors.empty()) << screen.errors.front();

    controller.action_button()->release();
    ASSERT_TRUE(downloading(0)) << controller.status()->text().toStdString();
    EXPECT_GE(controller.status()->progress(), kept - 1) << "goes on from what was kept";
    master.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !questions.empty(); }, QUICK_MS))
        << controller.status()->text().toStdString();
    EXPECT_NE(questions[0].second.find("The download has received nothing for"), std::string::npos)
        << questions[0].second;
    EXPECT_EQ(controller.button_state(), State::cancel) << "still waiting until answered";
    controller.answer_question(questions[0].first, true);
    // The retry checks anew: the master is gone, so the cached metadata serves.
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS))
        << controller.status()->text().toStdString();
    ASSERT_FALSE(screen.errors.empty());
    EXPECT_NE(screen.errors.back().find("Using cached data"), std::string::npos)
        << screen.errors.back();
    EXPECT_EQ(questions.size(), 1u);
}

// Players post their logs: the settings-changed line masks the servers' passwords.
TEST(InstallScreen, TheSettingChangedLineMasksServerPasswords) {
    test::MasterFixture master(master_mods());
    Screen screen(master);
    screen.make_controller();
    json document = document_of(master);
    document["servers"][0]["password"] = "hunter2";
    test::LogCapture log;
    screen.settings().set("mod_data_cache", document);
    document["servers"][0]["password"] = "swordfish";
    screen.settings().set("mod_data_cache", document);

    EXPECT_EQ(log.text().find("hunter2"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("swordfish"), std::string::npos) << log.text();
    std::vector<std::string> changed;
    for (const std::string& line : log.lines())
        if (line.find("InstallScreen: Setting changed: mod_data_cache") != std::string::npos)
            changed.push_back(line);
    ASSERT_EQ(changed.size(), 2u) << log.text();
    EXPECT_NE(changed[1].find("\"password\":\"********\""), std::string::npos) << changed[1];
}

// Developer mode: CREATE publishes a mod changed on disk over SFTP once the
// administrator agrees, then the launcher checks again with seeding on.
TEST(InstallScreen, CreatePublishesAChangedModThenChecksAgainWithSeedingOn) {
    if (auto why = test::SshdServer::unavailable_reason()) GTEST_SKIP() << *why;
    test::SshdServer sftp;
    test::MasterFixture master(master_mods());
    const json document = document_of(master);
    master.publish(document);
    sftp.put("metadata/metadata.json", document.dump());
    sftp.put_folder("torrents");
    Screen screen(master, {{"create_torrents", true},
                           {"server_host", "127.0.0.1"},
                           {"server_port", sftp.port()},
                           {"server_username", test::SshdServer::USER},
                           {"server_password", sftp.password()},
                           {"server_known_hosts", sftp.known_hosts_file()},
                           {"server_metadata_path", (sftp.root() / "metadata").string()},
                           {"server_torrents_path", (sftp.root() / "torrents").string()},
                           {"torrent_tracker_urls", json::array({"http://127.0.0.1:9/announce"})}});
    screen.settings().set("seeding_type", "never");
    InstallScreenController& controller = screen.make_controller(
        [](InstallScreenHooks&, InstallScreenOptions& options) { options.create_torrents = true; });
    screen.answer_dialogs_use_and_download();
    std::vector<std::string> questions;
    QObject::connect(&controller, &InstallScreenController::question,
                     [&](int token, const QString&, const QString& title) {
                         questions.push_back(title.toStdString());
                         controller.answer_question(token, true);
                     });
    EXPECT_TRUE(controller.publishing()->shown());
    EXPECT_FALSE(controller.publishing()->enabled());

    controller.start();
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS));
    EXPECT_TRUE(controller.publishing()->enabled());
    controller.action_button()->release();
    ASSERT_TRUE(screen.wait_for(State::play, true, SYNC_MS));

    // The administrator's change: a shorter file (a longer one passes the quick check).
    test::write_file(screen.mods_dir() / DOWNLOADED / "readme.txt", "a new readme");
    screen.new_log_lines();
    controller.publishing()->make_torrent();
    EXPECT_FALSE(controller.publishing()->enabled());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screen.settings().get("seeding_type") == "while_not_playing"; }, SYNC_MS))
        << controller.status()->text().toStdString() << testing::PrintToString(screen.errors)
        << testing::PrintToString(screen.new_log_lines());
    EXPECT_EQ(questions, (std::vector<std::string>{"Publish the changed mods?"}));
    std::vector<std::string> published;
    for (const auto& entry : fs::directory_iterator(sftp.root() / "torrents"))
        published.push_back(entry.path().filename().string());
    ASSERT_EQ(published.size(), 1u) << testing::PrintToString(published);
    EXPECT_TRUE(published[0].starts_with(std::string(DOWNLOADED) + "-"));
    EXPECT_NE(
        test::read_file(sftp.root() / "metadata" / "metadata.json")
            .find(published[0].substr(std::string(DOWNLOADED).size() + 1,
                                      published[0].size() - std::string(DOWNLOADED).size() - 9)),
        std::string::npos);
    EXPECT_TRUE(controller.publishing()->enabled());
    // The restart checks again; the automatic seed installs what the check found wanting.
    ASSERT_TRUE(screen.wait_for(State::play, true, SYNC_MS))
        << controller.status()->text().toStdString();
    EXPECT_TRUE(screen.errors.empty()) << screen.errors.front();
}

// The watchdog's interval: the metadata's "refresh" when it is 10 s or more, else 600 s.
TEST(InstallScreen, TheWatchdogFollowsTheMetadatasRefreshFromTenSecondsOn) {
    test::qt_app();
    test::DevTree tree;
    Settings settings(tree.folders(), layer_setting_fields());
    InstallScreenController controller(settings, TaskContext{}, {}, {});
    const std::vector<std::pair<json, int>> cases = {{nullptr, 600},
                                                     {json::object(), 600},
                                                     {{{"refresh", 5}}, 600},
                                                     {{{"refresh", 10}}, 10},
                                                     {{{"refresh", 60}}, 60},
                                                     {{{"refresh", "120"}}, 120},
                                                     {{{"refresh", 90.7}}, 90},
                                                     {{{"refresh", "soon"}}, 600}};
    for (const auto& [metadata, seconds] : cases) {
        controller.watchdog().reschedule(metadata);
        EXPECT_EQ(controller.watchdog().interval(), std::chrono::seconds(seconds)) << metadata;
    }
}

}  // namespace veltmark
