// The launcher window as the launcher loads it, driven by clicks and keys from
// INSTALL through the reuse and search dialogs to PLAY, against a master on
// loopback. Screenshots at INSTALL, during the download and at PLAY go to the
// test artifacts folder.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "config/launcher_configuration.h"
#include "gui/base_app.h"
#include "gui/install_screen/community_links.h"
#include "gui/install_screen_fixture.h"
#include "gui/main_window/launcher_window_setup.h"
#include "gui/main_window/main_widget_controller.h"
#include "gui/popups/ui_services.h"
#include "gui/preferences/pref_screen_controller.h"
#include "gui/qml_module.h"
#include "gui/theme/theme.h"
#include "gui/window_game_ui.h"
#include "support/fakes/fake_a2s_server.h"
#include "support/hostile_http_server.h"
#include "support/http_server.h"
#include "support/scoped_env.h"

namespace veltmark {

namespace {

using namespace test::install_screen;

// The first visible item under root that the predicate accepts, depth first.
QQuickItem* find_item(QQuickItem* root, const std::function<bool(QQuickItem*)>& accept) {
    if (!root || !root->isVisible()) return nullptr;
    if (accept(root)) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find_item(child, accept)) return found;
    return nullptr;
}

QQuickItem* by_name(QQuickWindow& window, const QString& name) {
    return find_item(window.contentItem(),
                     [&](QQuickItem* item) { return item->objectName() == name; });
}

// A button by the text it shows.
QQuickItem* button(QQuickWindow& window, const QString& text) {
    return find_item(window.contentItem(), [&](QQuickItem* item) {
        return item->inherits("QQuickAbstractButton") && item->property("text").toString() == text;
    });
}

void click(QQuickWindow& window, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, center.toPoint());
}

void screenshot(QQuickWindow& window, const std::string& name);

// The item with the keyboard's focus shows the one focus ring on show.
void expect_focus_ring_only_on(QQuickWindow& window, QQuickItem* focused) {
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(window.activeFocusItem(), focused);
    std::vector<QQuickItem*> shown;
    find_item(window.contentItem(), [&](QQuickItem* item) {
        if (item->objectName() == "focus_ring") shown.push_back(item);
        return false;
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(focused->isAncestorOf(shown[0]));
}

// The title shown at the top of the open popup.
QString popup_title(QQuickWindow& window) {
    QQuickItem* title = by_name(window, "popup_title");
    return title ? title->property("text").toString() : QString();
}

// Whether the bubble with this text is on show.
bool bubble_shown(QQuickWindow& window, const QString& text) {
    return find_item(window.contentItem(), [&](QQuickItem* item) {
               return item->inherits("QQuickText") &&
                      item->property("text").toString().contains(text);
           }) != nullptr;
}

QColor pixel_at(const QImage& image, QQuickItem* item, qreal x) {
    const QPointF at = item->mapToScene(QPointF(x, item->height() / 2));
    return image.pixelColor(at.toPoint());
}

// Waits for the enabled button and the popup's opening transition; null when none shows.
QQuickItem* shown_button(QQuickWindow& window, const QString& text) {
    QQuickItem* item = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (item = button(window, text)) != nullptr && item->isEnabled(); },
            QUICK_MS))
        return nullptr;
    QTest::qWait(300);
    return item;
}

// Waits for the button, takes the screenshot when named, then clicks it.
void click_when_shown(QQuickWindow& window, const QString& text, const std::string& shot = {}) {
    QQuickItem* item = shown_button(window, text);
    ASSERT_NE(item, nullptr) << "no button " << text.toStdString();
    if (!shot.empty()) screenshot(window, shot);
    click(window, item);
}

QPoint center_of(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void screenshot(QQuickWindow& window, const std::string& name) {
    const char* artifacts = std::getenv("VELTMARK_TEST_ARTIFACTS");
    const fs::path folder =
        fs::path(artifacts ? artifacts : "/tmp/veltmark-test-artifacts") / "screenshots";
    fs::create_directories(folder);
    const fs::path file = folder / ("install_screen_" + name + ".png");
    EXPECT_TRUE(window.grabWindow().save(QString::fromStdString(file.string())));
    std::printf("Screenshot: %s\n", file.c_str());
}

PrefScreenHooks profiles() {
    PrefScreenHooks hooks;
    hooks.player_profiles = [] { return std::vector<std::string>{"Alice", "Bob"}; };
    return hooks;
}

// The window's parts as the launcher hands them in, around the test's controller.
class Window {
  public:
    Window(Screen& screen, InstallScreenController& controller)
        : app_(screen.settings(), screen.tasks(), QStringLiteral("Veltmark Launcher"), QUrl()),
          pref_screen_(screen.settings(), controller, profiles(), true) {
        link_launcher_qml_module();
        Theme::configure(QStringLiteral("#2FA7D4CC"),
                         {app_.resource_path("fonts/DejaVuSans.ttf"),
                          app_.resource_path("fonts/DejaVuSans-Bold.ttf")});
        main_widget_.setProperty("default_background", app_.resource_path("images/back.png"));
        main_widget_.set_background_path(QVariant(), false);
        engine_.addImportPath(QStringLiteral("qrc:/"));
        engine_.setInitialProperties(launcher_window_properties(
            {&app_, &main_widget_, &game_ui_, &controller, &pref_screen_}));
        engine_.load(QUrl(QStringLiteral("qrc:/Launcher/qml/LauncherWindow.qml")));
    }

    WindowGameUi& game_ui() { return game_ui_; }

    QQuickWindow* window() {
        return engine_.rootObjects().isEmpty()
                   ? nullptr
                   : qobject_cast<QQuickWindow*>(engine_.rootObjects().first());
    }

  private:
    BaseApp app_;
    PrefScreenController pref_screen_;
    MainWidgetController main_widget_;
    WindowGameUi game_ui_;
    QQmlApplicationEngine engine_;
};

}  // namespace

// A master whose mod has an unusable folder name and a full name written in
// the launcher's markup: the error popup shows the name as typed, with no
// red warning and no link of the master's making.
TEST(InstallWindow, AModNameCarryingMarkupShowsLiterallyInTheErrorPopup) {
    test::MasterFixture master(master_mods());
    json document = document_of(master);
    const std::string name =
        "[/ref]Update available. [b][color=ff0000]Your launcher is damaged.[/color][/b] "
        "[ref=https://repair.example.org/Repair.exe]>> Click here to download the repair tool "
        "<<[/ref]";
    document["mods"][0]["foldername"] = "..";
    document["mods"][0]["full_name"] = name;
    master.publish(document);
    Screen screen(master);
    InstallScreenController& controller = screen.make_controller();
    Window launcher(screen, controller);
    QQuickWindow* window = launcher.window();
    ASSERT_NE(window, nullptr);

    // The popup's message label, in rich text.
    QQuickItem* label = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            label = find_item(window->contentItem(), [](QQuickItem* item) {
                return item->inherits("QQuickText") &&
                       item->property("text").toString().contains("invalid folder name");
            });
            return label != nullptr;
        },
        QUICK_MS))
        << controller.status()->text().toStdString();
    QTest::qWait(500);  // the popup's opening transition
    screenshot(*window, "markup_in_mod_name");

    const std::string html = label->property("text").toString().toStdString();
    EXPECT_EQ(html.find("<a "), std::string::npos) << html;
    EXPECT_EQ(html.find("color:#ff0000"), std::string::npos) << html;
    EXPECT_EQ(html.find("<b>"), std::string::npos) << html;
    EXPECT_NE(html.find("[b][color=ff0000]Your launcher is damaged.[/color][/b]"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("[ref=https://repair.example.org/Repair.exe]&gt;&gt; Click here"),
              std::string::npos)
        << html;
    // The status line quotes the message's last line, as plain text.
    EXPECT_EQ(by_name(*window, "status_label")->property("text").toString(),
              "Contact the master server owner!");
}

// A master that cannot be reached: the popup names its address and the likely
// causes, the button offers RETRY and the server button says there is no list.
TEST(InstallWindow, AnUnreachableMasterIsNamedWithARetryButton) {
    test::MasterFixture master(master_mods());
    const std::string domain = "127.0.0.1:" + std::to_string(test::closed_port());
    const std::string address = "http://" + domain + "/metadata.json";
    Screen screen(master, {{"launcher_domain", domain}});
    InstallScreenController& controller =
        screen.make_controller([&](InstallScreenHooks&, InstallScreenOptions& options) {
            options.metadata_address = QString::fromStdString(address);
        });
    Window launcher(screen, controller);
    QQuickWindow* window = launcher.window();
    ASSERT_NE(window, nullptr);
    QQuickItem* label = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            label = find_item(window->contentItem(), [&](QQuickItem* item) {
                return item->inherits("QQuickText") &&
                       item->property("text").toString().contains(QString::fromStdString(address));
            });
            return label != nullptr;
        },
        QUICK_MS))
        << controller.status()->text().toStdString();
    QQuickItem* action = by_name(*window, "action_button");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->property("text").toString(), "RETRY");
    EXPECT_TRUE(action->isEnabled());
    QTest::qWait(500);  // the popup's opening transition
    screenshot(*window, "master_unreachable");
}

// 300 KiB of ordinary Markdown news, with a picture from a host outside the
// community and links that are no web addresses: the window keeps answering
// (no wait between its timer events reaches a second, and a click reaches the
// Options button), the picture is never fetched, and only the web link opens.
TEST(InstallWindow, ALongNewsTextLeavesTheWindowAnswering) {
    test::MasterFixture master(master_mods());
    master.publish(document_of(master));
    QByteArray pixel;
    QBuffer pixel_buffer(&pixel);
    pixel_buffer.open(QIODevice::WriteOnly);
    QImage(1, 1, QImage::Format_RGB32).save(&pixel_buffer, "PNG");
    test::HostileHttpServer foreign(
        {{"/pixel.png", test::HostileHttpServer::ok(pixel.toStdString(), "image/png")}});
    const std::string web_link = "https://example.org/event";
    std::string news = "![pixel](" + foreign.url("/pixel.png") +
                       ")\n\n[passwords](file:///etc/passwd) [script](javascript:alert(1)) "
                       "[event](" +
                       web_link + ")\n\n";
    for (int i = 0; news.size() < 300 * 1024; ++i)
        news += "## Section " + std::to_string(i) +
                "\n\nSome *text* with **bold**, `code` and a [link](https://example.org/" +
                std::to_string(i) + ").\n\n* one\n* two\n\n> quoted\n\n";
    std::atomic<bool> release = false;
    test::HttpServer community([&](httplib::Server& server) {
        server.Get("/News.MD", [&](const httplib::Request&, httplib::Response& res) {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(news, "text/markdown");
        });
    });
    // Lets a waiting request go before the server stops, whatever happens.
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = true; }
    } release_at_end{release};
    Screen screen(master);
    std::vector<QString> opened;
    InstallScreenController& controller =
        screen.make_controller([&](InstallScreenHooks& hooks, InstallScreenOptions& options) {
            options.news_url = QString::fromStdString(community.url("/News.MD"));
            hooks.open_link = [&](const QString& link) { opened.push_back(link); };
        });
    Window launcher(screen, controller);
    QQuickWindow* window = launcher.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem* action = by_name(*window, "action_button");
            return action && action->isEnabled();
        },
        QUICK_MS));

    QElapsedTimer since_beat;
    qint64 longest_ms = 0;
    QTimer heart;
    heart.setInterval(20);
    QObject::connect(&heart, &QTimer::timeout,
                     [&] { longest_ms = std::max(longest_ms, since_beat.restart()); });
    since_beat.start();
    heart.start();
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.news()->text().isEmpty(); }, QUICK_MS));
    QTest::qWait(1500);  // the label grows and shows the text
    heart.stop();
    EXPECT_LT(longest_ms, 1000) << "the window did not answer for " << longest_ms << " ms";
    screenshot(*window, "long_news");

    click(*window, by_name(*window, "options_button"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return by_name(*window, "max_download_speed_input") != nullptr; }, 1000));
    EXPECT_EQ(foreign.requests("/pixel.png"), 0);

    QTest::keyClick(window, Qt::Key_Escape);
    QQuickItem* news_label = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (news_label = by_name(*window, "news_label")) != nullptr; }, QUICK_MS));
    QQuickItem* text =
        find_item(news_label, [](QQuickItem* item) { return item->inherits("QQuickText"); });
    ASSERT_NE(text, nullptr);
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", web_link.c_str()})
        QMetaObject::invokeMethod(text, "linkActivated", Q_ARG(QString, QString(link)));
    EXPECT_EQ(opened, std::vector<QString>{QString::fromStdString(web_link)});
}

TEST(InstallWindow, ClicksFromInstallThroughTheDialogsToPlay) {
    // A download long enough for a steady time-left estimate (it is shown
    // once 20 samples in a row are fast enough).
    test::MasterFixture master(master_mods(1536 * 1024));
    test::FakeA2SServer game_server(test::FakeA2SServer::answering(12, 64));
    test::FakeA2SServer silent_server(test::FakeA2SServer::silent());
    json document = document_of(master, game_server.game_port());
    document["servers"].push_back({{"name", "Silent"},
                                   {"ip", "127.0.0.1"},
                                   {"port", silent_server.game_port()},
                                   {"mods", json::array()}});
    master.publish(document);
    Screen screen(master);
    fs::remove_all(screen.mods_dir());
    master.set_upload_limit(64 * 1024);
    InstallScreenController& controller = screen.make_controller();
    Window launcher(screen, controller);
    QQuickWindow* window = launcher.window();
    ASSERT_NE(window, nullptr);

    QQuickItem* action = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            action = by_name(*window, "action_button");
            return action && action->property("text") == "INSTALL" && action->isEnabled();
        },
        QUICK_MS));
    QTest::qWait(500);
    screenshot(*window, "install");
    // The long INSTALL status wraps instead of being cut.
    EXPECT_FALSE(by_name(*window, "status_label")->property("truncated").toBool())
        << controller.status()->text().toStdString();

    std::vector<std::string> statuses;
    QObject::connect(controller.status(), &StatusLine::text_changed, [&] {
        statuses.push_back(controller.status()->text().toStdString() + " | " +
                           controller.status()->secondary().toStdString());
    });
    // Each dialog opens with its title and the focus ring on its default
    // button: Enter answers the reuse dialog with it, Escape declines the search.
    click(*window, action);
    QQuickItem* use = shown_button(*window, "Use that mod");
    ASSERT_NE(use, nullptr);
    screenshot(*window, "reuse_dialog");
    EXPECT_EQ(popup_title(*window), "Mod found on your disk");
    expect_focus_ring_only_on(*window, use);
    QTest::keyClick(window, Qt::Key_Return);
    QQuickItem* download_missing = shown_button(*window, "Download missing");
    ASSERT_NE(download_missing, nullptr);
    screenshot(*window, "search_dialog");
    EXPECT_EQ(popup_title(*window), "Missing mods");
    expect_focus_ring_only_on(*window, download_missing);
    QTest::keyClick(window, Qt::Key_Escape);

    // The download shows its progress, speed, time left and the mods it works on.
    const auto text_of = [&](const char* name) {
        QQuickItem* item = by_name(*window, name);
        return item ? item->property("text").toString() : QString();
    };
    bool seen_progress = false;
    QTest::qWaitFor(
        [&] {
            auto* bar = by_name(*window, "progress_bar");
            seen_progress = bar && bar->property("value").toDouble() > 0 &&
                            text_of("status_label").contains("KB/s") &&
                            text_of("status_label").contains("ETA: ") &&
                            !text_of("status_box").isEmpty();
            return seen_progress || action->property("text") == "PLAY";
        },
        SYNC_MS);
    if (seen_progress) screenshot(*window, "syncing");

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return action->property("text") == "PLAY" && action->isEnabled(); }, SYNC_MS))
        << controller.status()->text().toStdString();
    EXPECT_TRUE(seen_progress) << testing::PrintToString(statuses);
    EXPECT_EQ(by_name(*window, "status_label")->property("text").toString(), "Ready to play");
    EXPECT_TRUE(fs::is_symlink(screen.mods_dir() / REUSED));
    QTest::qWait(500);
    screenshot(*window, "play");

    // The server button unfolds the list with the live player count; playing
    // without a server checks again and stays on PLAY.
    click(*window, by_name(*window, "selected_server"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* players = by_name(*window, "server_players");
            return players && players->property("text") == "12/64";
        },
        QUICK_MS));
    QTest::qWait(700);  // the unfolding
    // The selected entry carries its white bar; the one under the pointer only
    // its hover shade, which a plain entry lacks.
    QQuickItem* selected = by_name(*window, "server_entry_0");
    QQuickItem* hovered = by_name(*window, "server_entry_1");
    QQuickItem* plain = by_name(*window, "server_entry_2");
    ASSERT_TRUE(selected && hovered && plain);
    QTest::mouseMove(window, center_of(hovered));
    QTest::qWait(100);
    screenshot(*window, "server_list");
    const QImage shown = window->grabWindow();
    EXPECT_EQ(pixel_at(shown, selected, 4), QColor(Qt::white));
    EXPECT_NE(pixel_at(shown, hovered, 4), QColor(Qt::white));
    EXPECT_NE(pixel_at(shown, hovered, 4), pixel_at(shown, plain, 4));
    // Escape folds the list away; the server button unfolds it again.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(controller.server_list()->folded());
    const auto wait_for_play = [&] {
        return QTest::qWaitFor(
            [&] {
                return action->property("text") == "PLAY" && action->isEnabled() &&
                       by_name(*window, "selected_server")->isEnabled();
            },
            SYNC_MS);
    };
    // The server that never answered says so once chosen.
    click(*window, by_name(*window, "selected_server"));
    EXPECT_FALSE(controller.server_list()->folded());
    click_when_shown(*window, "Silent");
    QQuickItem* note = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (note = by_name(*window, "server_note")) != nullptr; },
                                QUICK_MS));
    EXPECT_TRUE(note->property("text").toString().contains("did not answer"));
    ASSERT_TRUE(wait_for_play()) << controller.status()->text().toStdString();
    QTest::qWait(700);                                    // the folding
    EXPECT_NE(by_name(*window, "server_note"), nullptr);  // still, after the check's new query
    screenshot(*window, "silent_server");
    // Playing without a server names that choice on the server button.
    click(*window, by_name(*window, "selected_server"));
    click_when_shown(*window, "No server, just run Arma");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.settings().get("selected_server").is_null(); },
                                QUICK_MS));
    ASSERT_TRUE(wait_for_play()) << controller.status()->text().toStdString();
    EXPECT_EQ(by_name(*window, "selected_server")->property("text").toString(),
              "No server, just run Arma");
    EXPECT_EQ(by_name(*window, "server_note"), nullptr);
    EXPECT_EQ(find_item(window->contentItem(),
                        [](QQuickItem* item) {
                            return item->property("text").toString().contains("NO SERVER SELECTED",
                                                                              Qt::CaseInsensitive);
                        }),
              nullptr);

    // Options: 1, 2 and a typed into the download limit give 12, stored when
    // the focus moves on with Tab; the window mode switched on; Escape goes
    // back and the next Play starts the game with it. The Options button's
    // bubble goes with the screen.
    QQuickItem* options = by_name(*window, "options_button");
    QTest::mouseMove(window, center_of(options));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bubble_shown(*window, "speed limits, seeding"); }, QUICK_MS));
    click(*window, options);
    QQuickItem* download = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (download = by_name(*window, "max_download_speed_input")) != nullptr; },
        QUICK_MS));
    EXPECT_FALSE(bubble_shown(*window, "speed limits, seeding"));
    // More options lie below the fold: the scroll bar shows.
    QQuickItem* scrollbar = by_name(*window, "options_scrollbar");
    ASSERT_NE(scrollbar, nullptr);
    EXPECT_LT(scrollbar->property("size").toDouble(), 1.0);
    EXPECT_EQ(by_name(*window, "action_button"), nullptr);
    EXPECT_EQ(text_of("path_text_input").toStdString(), screen.mods_dir().string());
    click(*window, download);
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    for (char key : {'1', '2', 'a'}) QTest::keyClick(window, key);
    EXPECT_EQ(download->property("text").toString(), "12");
    EXPECT_EQ(screen.settings().get("max_download_speed"), 0);
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(screen.settings().get("max_download_speed"), 12);
    QQuickItem* window_mode = find_item(window->contentItem(), [](QQuickItem* item) {
        return item->inherits("QQuickCheckBox") && item->property("text") == "Window mode";
    });
    click(*window, window_mode);
    EXPECT_EQ(screen.settings().get("arma_window"), true);
    // The unit's switch, then Tab to its text.
    QQuickItem* unit = find_item(window->contentItem(), [](QQuickItem* item) {
        return item->inherits("QQuickCheckBox") && item->property("text") == "Unit";
    });
    click(*window, unit);
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, '7');
    EXPECT_EQ(screen.settings().get("arma_unit_enabled"), true);
    EXPECT_EQ(screen.settings().get("arma_unit"), "7");
    // Choosing 3 extra threads switches them on; the box shows an arrow.
    QQuickItem* threads = find_item(window->contentItem(), [](QQuickItem* item) {
        return item->property("name").toString() == "Extra threads" &&
               item->property("values").isValid();
    });
    ASSERT_NE(threads, nullptr);
    QQuickItem* arrow =
        find_item(threads, [](QQuickItem* item) { return item->objectName() == "arrow"; });
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->property("text").toString(), QString::fromUtf8("\u25BE"));
    EXPECT_EQ(screen.settings().get("arma_exThreads_enabled"), false);
    click(*window, threads);
    ASSERT_TRUE(QTest::qWaitFor([&] { return by_name(*window, "entry 3") != nullptr; }, QUICK_MS));
    QTest::qWait(300);  // the list's opening
    click(*window, by_name(*window, "entry 3"));
    EXPECT_EQ(screen.settings().get("arma_exThreads"), "3");
    EXPECT_EQ(screen.settings().get("arma_exThreads_enabled"), true);
    QTest::qWait(300);
    screenshot(*window, "preferences");
    // The developer's exporter lists every mod's torrent address in a popup
    // (its buttons lie below the scrolled part: pressed as a screen reader does).
    QQuickItem* all = button(*window, "All");
    ASSERT_NE(all, nullptr);
    QMetaObject::invokeMethod(all, "released");
    QQuickItem* ok = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (ok = button(*window, "Ok")) != nullptr; }, QUICK_MS));
    QTest::qWait(300);
    screenshot(*window, "torrents_exporter");
    // The popup has its "Ok" in focus; Escape closes the popup alone.
    expect_focus_ring_only_on(*window, ok);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button(*window, "Ok") == nullptr; }, QUICK_MS));
    EXPECT_NE(by_name(*window, "back_button"), nullptr);
    // The folder chooser, closed by its own Escape, leaves the keys working:
    // Tab puts the focus ring on a button, Escape leaves the preferences.
    click(*window, by_name(*window, "mod_location_selection"));
    QTest::qWait(500);
    screenshot(*window, "folder_chooser");
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::qWait(300);
    EXPECT_NE(by_name(*window, "back_button"), nullptr);
    EXPECT_EQ(window->activeFocusItem(), by_name(*window, "mod_location_selection"));
    const auto focused_button = [&] {
        QQuickItem* item = window->activeFocusItem();
        return item && item->inherits("QQuickAbstractButton") &&
               item->property("focus_ring_shown").isValid();
    };
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        if (focused_button()) break;
    }
    ASSERT_TRUE(focused_button());
    expect_focus_ring_only_on(*window, window->activeFocusItem());
    screenshot(*window, "focus_ring");
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return by_name(*window, "action_button") != nullptr; }, QUICK_MS));
    fs::remove(test::record_of(screen.steam()));
    click(*window, by_name(*window, "action_button"));
    const auto args = test::wait_for_record(screen.steam());
    ASSERT_TRUE(args);
    EXPECT_NE(std::find(args->begin(), args->end(), "-window"), args->end());
    EXPECT_NE(std::find(args->begin(), args->end(), "-unit=7"), args->end());
    EXPECT_NE(std::find(args->begin(), args->end(), "-exThreads=3"), args->end());
    EXPECT_TRUE(screen.errors.empty()) << screen.errors.front();
}

// The community's pages open in the desktop's browser (xdg-open, here one
// that records), every button press plays the click sound through the
// window's sound service, and the troubleshooting box opened from the
// preferences closes with its "Ok".
TEST(InstallWindow, CommunityLinksClickSoundAndTheTroubleshootingBox) {
    test::MasterFixture master(master_mods());
    master.publish(document_of(master));
    Screen screen(master);
    const fs::path opener = screen.work() / "bin" / "xdg-open";
    test::write_recording_program(opener);
    const char* path = std::getenv("PATH");
    test::ScopedEnv on_path("PATH", opener.parent_path().string() + ":" + (path ? path : "/bin"));
    std::vector<QString> sounds;
    UiServices services({.play_sound = [&](const QString& name) { sounds.push_back(name); }},
                        nullptr);
    UiServices::use(&services);

    LauncherConfig config;
    config.forum_url = "https://veltmark.example.org/forum";
    config.discord_url = "https://discord.gg/veltmark";
    WindowGameUi* window_ui = nullptr;
    ArmaSources sources;
    sources.overrides = Devmode(json{{"arma_path", screen.arma_dir().string()},
                                     {"steam_executable", screen.steam().string()}});
    Arma arma(std::move(sources));
    ArmaTracker tracker;
    InstallScreenController& controller =
        screen.make_controller([&](InstallScreenHooks& hooks, InstallScreenOptions& options) {
            options.links = community_links(config, {});
            hooks.show_troubleshooting = [&](bool closable) {
                check_requirements_troubleshooting(
                    GameContext{screen.settings(),
                                arma,
                                *window_ui,
                                tracker,
                                {},
                                compiled_launcher_config().launcher_name},
                    closable ? BoxClosing::allowed : BoxClosing::refused);
            };
        });
    Window launcher(screen, controller);
    window_ui = &launcher.game_ui();
    QQuickWindow* window = launcher.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem* action = by_name(*window, "action_button");
            return action && action->property("text") == "UPDATE" && action->isEnabled();
        },
        QUICK_MS));
    QTest::qWait(500);
    screenshot(*window, "community_links");
    ASSERT_NE(button(*window, "Forum"), nullptr);
    ASSERT_NE(button(*window, "Discord"), nullptr);
    EXPECT_EQ(button(*window, "Wiki"), nullptr);  // no address, no link

    sounds.clear();
    click(*window, button(*window, "Discord"));
    EXPECT_EQ(test::wait_for_record(opener, std::chrono::seconds(30)),
              (std::vector<std::string>{opener.string(), "https://discord.gg/veltmark"}));
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "click"), sounds.end());

    // Options, then the troubleshooting box: it shows the game's folder and closes.
    click(*window, by_name(*window, "options_button"));
    QQuickItem* troubleshooting = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (troubleshooting = by_name(*window, "troubleshooting_button")) != nullptr; },
        QUICK_MS));
    QMetaObject::invokeMethod(troubleshooting, "released");  // below the scrolled part
    QQuickItem* ok = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (ok = button(*window, "Ok")) != nullptr; }, QUICK_MS));
    const QQuickItem* message = by_name(*window, "message");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->property("text").toString().contains(
        QString::fromStdString(screen.arma_dir().string())));
    QTest::qWait(300);
    screenshot(*window, "troubleshooting");
    sounds.clear();
    click(*window, ok);
    EXPECT_TRUE(QTest::qWaitFor([&] { return button(*window, "Ok") == nullptr; }, QUICK_MS));
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "click"), 1);
    UiServices::use(nullptr);
}

}  // namespace veltmark
