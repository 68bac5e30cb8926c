// The preferences screen's controller without a window, beside a real install
// screen checking against a master on loopback: the mods directory's
// refusals and its restart of the check, the speed inputs, seeding, the
// labelled settings, the mission file and the torrent-address exporter.
#include "gui/preferences/pref_screen_controller.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "gui/install_screen_fixture.h"
#include "support/as_other_user.h"
#include "support/model_rows.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

namespace veltmark {

namespace {

using namespace test::install_screen;

// The writability test as a player without rights on root's folders.
PrefScreenHooks unprivileged_hooks() {
    PrefScreenHooks hooks;
    hooks.dir_writable = [](const std::string& path) {
        return test::run_unprivileged([&] { return is_dir_writable(path); }).value_or(false);
    };
    hooks.player_profiles = [] { return std::vector<std::string>{"Alice", "Bob"}; };
    return hooks;
}

struct Checked {
    test::MasterFixture master{master_mods()};
    std::optional<Screen> screen;
    InstallScreenController* controller = nullptr;

    Checked() {
        master.publish(document_of(master));
        screen.emplace(master);
        controller = &screen->make_controller();
        controller->start();
    }
};

}  // namespace

// A file or a folder the player cannot write to is refused with the folder
// named; a usable one is stored as an absolute path and the check starts
// again from the metadata already fetched (the master's newer document is
// not seen), with the preferences' mods list showing the new folder.
TEST(PrefScreen, TheModsDirectoryIsRefusedOrStoredAndTheCheckRestartsFromTheCache) {
    Checked checked;
    Screen& screen = *checked.screen;
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS));
    PrefScreenController prefs(screen.settings(), *checked.controller, unprivileged_hooks(), false);
    prefs.check_childs();
    const std::string before = screen.mods_dir().string();
    EXPECT_EQ(prefs.mods_directory().toStdString(), before);
    EXPECT_EQ(prefs.player_profiles(), (QStringList{"Alice", "Bob"}));
    ASSERT_FALSE(prefs.mods_list()->mods().empty());
    EXPECT_TRUE(prefs.mods_list()->enabled());

    test::TempDir folders;
    test::write_file(folders / "file.txt", "x");
    fs::create_directories(folders / "locked");
    fs::permissions(folders.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(folders / "locked", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(prefs.mods_directory_chosen(QString::fromStdString((folders / "file.txt").string())),
              PrefScreenController::NOT_A_DIRECTORY);
    const std::string locked = (folders / "locked").string();
    EXPECT_EQ(prefs.mods_directory_chosen(QString::fromStdString(locked)).toStdString(),
              "Directory " + locked + " is not writable");
    EXPECT_EQ(screen.settings().get("launcher_moddir"), before);
    EXPECT_EQ(screen.controller().button_state(), State::install);

    // The master now names its server differently: a fresh download would show it.
    json renamed = document_of(checked.master);
    renamed["servers"][0]["name"] = "Renamed";
    checked.master.publish(renamed);
    fs::create_directories(folders / "new mods");
    fs::permissions(folders / "new mods", fs::perms::others_all, fs::perm_options::add);
    const std::string chosen = (folders / "new mods" / ".." / "new mods").string();
    const QUrl as_url = QUrl::fromLocalFile(QString::fromStdString(chosen));
    EXPECT_EQ(prefs.mods_directory_chosen(as_url.toString()), QString());
    const std::string stored = (folders / "new mods").string();
    EXPECT_EQ(screen.settings().get("launcher_moddir"), stored);
    EXPECT_EQ(prefs.mods_directory().toStdString(), stored);
    EXPECT_TRUE(screen.controller().action_button()->disabled());
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS));
    ASSERT_EQ(screen.controller().mod_manager().get_servers().size(), 1u);
    EXPECT_EQ(screen.controller().mod_manager().get_servers()[0].name, SERVER);
    for (const QVariant& row : test::model_rows(*prefs.mods_list()))
        EXPECT_EQ(row.toMap()["location"].toString(), "Missing. Requires download");
}

// What the speed inputs, the seeding buttons and the labelled widgets write.
TEST(PrefScreen, EveryControlWritesStraightIntoTheSettings) {
    Checked checked;
    Screen& screen = *checked.screen;
    Settings& settings = screen.settings();
    PrefScreenController prefs(settings, *checked.controller, {}, false);
    prefs.check_childs();

    struct Case {
        const char* text;
        std::int64_t stored;
    };
    for (const Case& c : {Case{"12", 12}, Case{"", 0}, Case{"007", 7}, Case{"12abc", 0},
                          Case{"99999999999999999999", 0}}) {
        settings.set("max_download_speed", 55);
        prefs.speed_input_unfocused("max_download_speed", c.text);
        EXPECT_EQ(settings.get("max_download_speed"), c.stored) << c.text;
        EXPECT_EQ(prefs.max_download_speed(), QString::number(c.stored)) << c.text;
    }
    prefs.speed_input_unfocused("max_upload_speed", "300");
    EXPECT_EQ(settings.get("max_upload_speed"), 300);
    prefs.speed_input_unfocused("seeding_type", "3");
    EXPECT_EQ(settings.get("seeding_type"), "while_not_playing");

    QSignalSpy seeding(&prefs, &PrefScreenController::seeding_type_changed);
    prefs.set_seeding_type("never");
    EXPECT_EQ(settings.get("seeding_type"), "never");
    EXPECT_EQ(prefs.seeding_type(), "never");
    prefs.set_seeding_type("sometimes");
    EXPECT_EQ(settings.get("seeding_type"), "never");
    EXPECT_EQ(seeding.count(), 1);

    // The switch off keeps the text; the "_enabled" key is written first.
    settings.set("arma_unit", "old");
    std::vector<std::string> order;
    const std::size_t observer = settings.bind_on_change(
        [&](const std::string& key, const json&, const json&) { order.push_back(key); });
    prefs.save_flag_and_text("arma_unit", true, "42");
    prefs.save_flag_and_text("arma_unit", false, "42");
    settings.unbind_on_change(observer);
    EXPECT_EQ(order,
              (std::vector<std::string>{"arma_unit_enabled", "arma_unit", "arma_unit_enabled"}));
    EXPECT_EQ(settings.get("arma_unit_enabled"), false);
    EXPECT_EQ(settings.get("arma_unit"), "42");
    EXPECT_FALSE(prefs.setting_flag("arma_unit_enabled"));
    EXPECT_EQ(prefs.setting_text("arma_unit"), "42");

    prefs.save_flag("arma_window", true);
    prefs.save_text("arma_additionalParameters", "-world=empty");
    EXPECT_EQ(settings.get("arma_window"), true);
    EXPECT_EQ(settings.get("arma_additionalParameters"), "-world=empty");
    // Widgets with no key write nothing.
    const json before = settings.data();
    prefs.save_flag("", true);
    prefs.save_text("", "x");
    prefs.save_flag_and_text("", true, "x");
    EXPECT_EQ(settings.data(), before);
    EXPECT_EQ(prefs.setting_text(""), "");

    // The mission file must be an existing file.
    test::TempDir dir;
    test::write_file(dir / "mission.sqm", "class Mission {};");
    EXPECT_EQ(prefs.mission_file_refusal(QString::fromStdString(dir.str())).toStdString(),
              "This is not a file: " + dir.str());
    const QUrl mission =
        QUrl::fromLocalFile(QString::fromStdString((dir / "mission.sqm").string()));
    EXPECT_EQ(prefs.mission_file_refusal(mission.toString()), QString());
    EXPECT_EQ(prefs.local_file(mission.toString()).toStdString(), (dir / "mission.sqm").string());
}

// The exporter lists the chosen mods' torrent addresses, base mods first;
// before a check it asks to wait; an unknown choice is a programming error.
TEST(PrefScreen, TheTorrentExporterListsTheAddressesOfTheChosenMods) {
    Checked checked;
    Screen& screen = *checked.screen;
    PrefScreenController prefs(screen.settings(), *checked.controller, {}, true);
    EXPECT_TRUE(prefs.devmode_shown());
    QSignalSpy popups(&prefs, &PrefScreenController::error_popup);

    prefs.show_torrents("server");
    ASSERT_EQ(popups.count(), 1);
    EXPECT_EQ(popups[0][1].toString(), PrefScreenController::SERVER_DATA_PENDING);
    EXPECT_THROW(prefs.show_torrents("everything"), std::invalid_argument);

    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS));
    struct Case {
        const char* option;
        std::vector<std::string> mods;
    };
    for (const Case& c :
         {Case{"all", {REUSED, DOWNLOADED, SERVER_MOD}}, Case{"base", {REUSED, DOWNLOADED}},
          Case{"server", {SERVER_MOD}}, Case{"base_server", {REUSED, DOWNLOADED, SERVER_MOD}}}) {
        popups.clear();
        prefs.show_torrents(c.option);
        ASSERT_EQ(popups.count(), 1) << c.option;
        EXPECT_EQ(popups[0][0].toString(), PrefScreenController::EXPORTER_TITLE);
        EXPECT_EQ(popups[0][1].toString(), PrefScreenController::URLS_COPIED);
        EXPECT_EQ(popups[0][3].toInt(), 900);
        EXPECT_EQ(popups[0][4].toInt(), 400);
        const QStringList urls = popups[0][2].toString().split('\n');
        ASSERT_EQ(urls.size(), static_cast<qsizetype>(c.mods.size())) << c.option;
        for (std::size_t i = 0; i < c.mods.size(); ++i) {
            EXPECT_TRUE(urls[i].startsWith("http://127.0.0.1")) << urls[i].toStdString();
            EXPECT_TRUE(urls[i].contains(QString::fromStdString(c.mods[i])))
                << urls[i].toStdString();
        }
    }
    // Playing without a server: no server mods to list.
    screen.controller().set_selected_server(nullptr);
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS));
    popups.clear();
    prefs.show_torrents("server");
    ASSERT_EQ(popups.count(), 1);
    EXPECT_EQ(popups[0][1].toString(), PrefScreenController::NO_MODS_FOUND);
    EXPECT_EQ(popups[0][2].toString(), "");
}

// The troubleshooting box names the game's folder and the Steam found; opened
// from the preferences, the player can close it again.
TEST(PrefScreen, TroubleshootingShowsWhereTheProgramsAreFound) {
    Checked checked;
    Screen& screen = *checked.screen;
    PrefScreenController prefs(screen.settings(), *checked.controller, {}, false);
    prefs.show_troubleshooting();
    ASSERT_FALSE(screen.ui().boxes.empty());
    const auto& box = screen.ui().boxes.back();
    EXPECT_EQ(box.title, TROUBLESHOOTING_TITLE);
    EXPECT_EQ(box.kind, test::RecordingGameUi::Kind::closable);
    EXPECT_NE(box.text.find(screen.arma_dir().string()), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(screen.steam().string()), std::string::npos) << box.text;
}

// The install screen disables the folder choice and the mods list around its
// actions and gives them back afterwards.
TEST(PrefScreen, TheActionWidgetsFollowTheInstallScreen) {
    Checked checked;
    Screen& screen = *checked.screen;
    PrefScreenController prefs(screen.settings(), *checked.controller, {}, false);
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS));
    EXPECT_TRUE(prefs.action_widgets_enabled());
    EXPECT_TRUE(prefs.mods_list()->enabled());
    prefs.request_mods_recheck(false);
    EXPECT_FALSE(prefs.action_widgets_enabled());
    EXPECT_FALSE(prefs.mods_list()->enabled());
    ASSERT_TRUE(screen.wait_for(State::install, true, QUICK_MS));
    EXPECT_TRUE(prefs.action_widgets_enabled());
    EXPECT_TRUE(prefs.mods_list()->enabled());
}

}  // namespace veltmark
