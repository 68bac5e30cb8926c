// The server list: answers of real "query_servers" children from A2S
// responders on loopback, only the newest query heard, the choice of a server
// or of none, a failed query, and the view bound to the controller.
#include "gui/server_list/server_list_controller.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "gui/qml_module.h"
#include "support/fakes/fake_a2s_server.h"
#include "support/model_rows.h"
#include "support/qt_app.h"
#include "support/run_process.h"

namespace veltmark {

namespace {

using json = nlohmann::json;
using test::FakeA2SServer;
namespace asio = boost::asio;
using asio::ip::udp;

// Upper bound in milliseconds for each wait on real child processes.
constexpr int WAIT_MS = 60000;

// Tasks run in children of the launcher executable; the other two fields are left empty.
TaskContext real_tasks() {
    return TaskContext{QString::fromStdString(test::launcher_executable()), nullptr, std::nullopt};
}

// Every server is on loopback and only the game port differs; selected marks the entry the list
// should start on.
Server server_at(const std::string& name, int game_port, bool selected = false) {
    Server server(name, "127.0.0.1", game_port);
    server.selected = selected;
    return server;
}

QVariantList entry_maps(const ServerListController& list) {
    return test::model_rows(list.entries());
}

QVariantMap entry(const ServerListController& list, int index) {
    return entry_maps(list).at(index).toMap();
}

// The "players" text of one entry, which is empty before any answer.
QString players(const ServerListController& list, int index) {
    return entry(list, index).value("players").toString();
}

// The indexes of the entries that look selected.
std::vector<int> selected_entries(const ServerListController& list) {
    std::vector<int> out;
    const QVariantList entries = entry_maps(list);
    // More than one index here would mean two entries are highlighted at once.
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].toMap().value("selected").toBool()) out.push_back(i);
    return out;
}

// Every players text each entry showed, in order.
struct History {
    // On each dataChanged or modelReset it re-reads all rows and appends a row's players text only
    // when it differs from that row's last recorded text, so signals without a change add nothing.
    // A reset to a different row count resizes seen first.
    explicit History(ServerListController& list) {
        auto record = [this, &list] {
            const QVariantList entries = entry_maps(list);
            seen.resize(entries.size());
            for (int i = 0; i < entries.size(); ++i) {
                const std::string text =
                    entries[i].toMap().value("players").toString().toStdString();
                if (seen[i].empty() || seen[i].back() != text) seen[i].push_back(text);
            }
        };
        QObject::connect(list.entries(), &ServerEntryModel::dataChanged, record);
        QObject::connect(list.entries(), &ServerEntryModel::modelReset, record);
    }
    // One list per entry row, indexed like the model.
    std::vector<std::vector<std::string>> seen;
};

// A query port on 127.0.0.1 that keeps every A2S_INFO request unanswered
// until released, then answers the held ones, in arrival order, with the
// given player counts, and every later request at once with the last count.
class HeldA2SResponder {
  public:
    // Binds to port 0 on loopback so the system picks a free port, arms the first receive before
    // the io thread starts, and runs the io_context on that thread until the destructor stops it.
    HeldA2SResponder() : socket_(io_, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        port_ = socket_.local_endpoint().port();
        receive();
        thread_ = std::thread([this] { io_.run(); });
    }
    // Stops the loop and joins the thread in the destructor body, before any member is destroyed,
    // so no handler runs against a destroyed socket.
    ~HeldA2SResponder() {
        io_.stop();
        thread_.join();
    }

    // The controller is expected to query the port one above a server's game port, so the game
    // port handed to a Server is one below the port this responder listens on.
    int game_port() const { return port_ - 1; }
    // Locked because the io thread appends to held_ while the test thread polls.
    std::size_t held() const {
        std::lock_guard lock(mutex_);
        return held_.size();
    }
    // Posted so the replies run on the io thread and never race the receive handler. Held request
    // i gets counts[i], and counts.back() then answers every later request at once; for example,
    // three held requests and {10, 11, 12} are answered 10, 11 and 12 in arrival order.
    void release(std::vector<int> counts) {
        asio::post(io_, [this, counts] {
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < held_.size() && i < counts.size(); ++i)
                reply(held_[i], counts[i]);
            later_ = counts.back();
        });
    }

  private:
    // The explicit length 25 keeps the trailing NUL, which a view built without a length would
    // stop before.
    static constexpr std::string_view REQUEST{"\xFF\xFF\xFF\xFFTSource Engine Query\0", 25};

    void receive() {
        // Only the prefix is compared, so a request with bytes after it still counts and anything
        // else is dropped. On an error the handler returns without re-arming, and reception ends.
        socket_.async_receive_from(asio::buffer(buffer_), sender_, [this](auto ec, size_t n) {
            if (ec) return;
            if (std::string_view(buffer_.data(), n).substr(0, REQUEST.size()) == REQUEST) {
                std::lock_guard lock(mutex_);
                // Before release every request is held; after release each one is answered at once
                // with the last count.
                if (later_)
                    reply(sender_, *later_);
                else
                    held_.push_back(sender_);
            }
            // Re-arms for the next datagram.
            receive();
        });
    }
    void reply(const udp::endpoint& to, int players) {
        // Send failures are ignored, so a lost reply just leaves the query unanswered.
        boost::system::error_code ignored;
        socket_.send_to(asio::buffer(FakeA2SServer::info_reply("Held", players, 64)), to, 0,
                        ignored);
    }

    // Declared before socket_, which is built on it in the initialiser list.
    asio::io_context io_;
    udp::socket socket_;
    std::uint16_t port_ = 0;
    std::array<char, 2048> buffer_{};
    // Overwritten by each receive, which is why a held request's endpoint is copied into held_.
    udp::endpoint sender_;
    mutable std::mutex mutex_;
    std::vector<udp::endpoint> held_;
    std::optional<int> later_;
    std::thread thread_;
};

}  // namespace

// Four responders: one answering, one silent, one answering with zero players, and one that
// answers only after a challenge. Charlie is marked selected.
TEST(ServerList, AnswersFillTheEntriesInOrderAndASilentServerEndsDown) {
    test::qt_app();
    struct Case {
        const char* name;
        FakeA2SServer::Options responder;
        const char* final_players;
    };
    const std::vector<Case> cases = {
        {"Alpha", FakeA2SServer::answering(12, 64), "12/64"},
        {"Bravo", FakeA2SServer::silent(), "-/-"},
        {"Charlie", FakeA2SServer::answering(0, 32), "0/32"},
        {"Delta", FakeA2SServer::challenging(5, 100), "5/100"},
    };
    std::vector<std::unique_ptr<FakeA2SServer>> responders;
    std::vector<Server> servers;
    for (const Case& c : cases) {
        responders.push_back(std::make_unique<FakeA2SServer>(c.responder));
        servers.push_back(server_at(c.name, responders.back()->game_port(),
                                    std::string_view(c.name) == "Charlie"));
    }

    ServerListController list(real_tasks());
    History history(list);
    // Setting the servers starts a query at once, so the list is refreshing and refresh is
    // disabled before any answer.
    list.set_servers(servers);
    EXPECT_TRUE(list.refreshing());
    EXPECT_FALSE(list.refresh_enabled());
    // The four servers plus the no-server entry, which comes last.
    ASSERT_EQ(list.entries()->rowCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(players(list, i), "") << "entries start empty";
    EXPECT_EQ(selected_entries(list), std::vector<int>{2});
    EXPECT_EQ(list.text(), "Charlie");

    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.refreshing(); }, WAIT_MS));
    EXPECT_TRUE(list.refresh_enabled());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(entry(list, i).value("name").toString(), cases[i].name);
        EXPECT_EQ(players(list, i), cases[i].final_players);
        EXPECT_FALSE(entry(list, i).value("is_no_server").toBool());
    }
    const QVariantMap none = entry(list, 4);
    EXPECT_EQ(none.value("name").toString(), "No server, just run Arma");
    EXPECT_TRUE(none.value("is_no_server").toBool());
    EXPECT_EQ(none.value("players").toString(), "") << "the no-server entry has no answer";
    // The header text adds the chosen server's answer in brackets.
    EXPECT_EQ(list.text(), "Charlie (0/32)");
    // The silent server read unknown while the query ran.
    EXPECT_EQ(history.seen[1], (std::vector<std::string>{"", "?/?", "-/-"}));
    // The no-server entry stays empty throughout.
    EXPECT_EQ(history.seen[4], (std::vector<std::string>{""}));

    // Only the chosen server that did not answer carries a note.
    EXPECT_EQ(list.selected_note(), "");
    // Selects 0, 1 and then 4; only index 1, the silent server, gives a note, and ending on 4
    // leaves no server chosen.
    for (int i : {0, 1, 4}) {
        list.select(i);
        EXPECT_EQ(!list.selected_note().isEmpty(), i == 1) << i;
    }
    EXPECT_TRUE(list.selected_note().isEmpty()) << "playing without a server";
    // The same servers listed again (the check after a choice) keep their
    // answers while the new query runs.
    list.set_servers(servers);
    EXPECT_TRUE(list.refreshing());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(players(list, i), cases[i].final_players) << cases[i].name;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.refreshing(); }, WAIT_MS));
    EXPECT_EQ(players(list, 1), "-/-");
    EXPECT_EQ(history.seen[1].back(), "-/-");
    // History drops consecutive repeats, so a second "?/?" for the silent entry would mean the new
    // query had blanked its known "-/-".
    EXPECT_EQ(std::count(history.seen[1].begin(), history.seen[1].end(), "?/?"), 1)
        << "the known answer is not hidden by the new query's unknown";
}

TEST(ServerList, RefreshingTwiceShowsOnlyTheLastQuerysAnswers) {
    test::qt_app();
    HeldA2SResponder responder;
    ServerListController list(real_tasks());
    History history(list);
    std::vector<std::shared_ptr<BackgroundTask>> queries;

    // Three queries, each asking before the next starts: one per held request.
    list.set_servers({server_at("Alpha", responder.game_port(), true)});
    queries.push_back(list.task());
    // Waiting until each request is held before the next refresh fixes the arrival order, so query
    // n holds request n.
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.held() == 1; }, WAIT_MS));
    for (std::size_t n = 2; n <= 3; ++n) {
        list.refresh();
        ASSERT_NE(list.task(), queries.back());
        queries.push_back(list.task());
        ASSERT_TRUE(QTest::qWaitFor([&] { return responder.held() == n; }, WAIT_MS));
    }
    // The ended queries would read 10/64 and 11/64 (or down); only the last counts.
    responder.release({10, 11, 12});
    // Waits until every task has closed, so no late answer from an ended query can still arrive
    // after the checks.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !list.refreshing() &&
                   std::none_of(queries.begin(), queries.end(),
                                [](const auto& task) { return task->is_open(); });
        },
        WAIT_MS));
    EXPECT_EQ(players(list, 0), "12/64");
    EXPECT_EQ(list.text(), "Alpha (12/64)");
    // Neither 10/64 nor 11/64 ever appeared, and the refreshes added no second "?/?".
    EXPECT_EQ(history.seen[0], (std::vector<std::string>{"", "?/?", "12/64"}));
    EXPECT_TRUE(list.refresh_enabled());
}

TEST(ServerList, ChoosingAnEntryHighlightsOnlyItAndTellsTheCallback) {
    test::qt_app();
    FakeA2SServer alpha(FakeA2SServer::answering(3, 40));
    FakeA2SServer bravo(FakeA2SServer::answering(7, 40));
    ServerListController list(real_tasks());
    std::vector<json> told;
    // The callback receives the chosen server's name, or null for the no-server entry.
    list.set_selection_callback([&](const json& name) { told.push_back(name); });
    // No server marked selected: the no-server entry is.
    list.set_servers(
        {server_at("Alpha", alpha.game_port()), server_at("Bravo", bravo.game_port())});
    // With no server marked, the no-server entry at index 2 is highlighted and the header shows
    // its name.
    EXPECT_EQ(selected_entries(list), std::vector<int>{2});
    EXPECT_EQ(list.text(), "No server, just run Arma");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.refreshing(); }, WAIT_MS));
    EXPECT_TRUE(told.empty()) << "building the list chooses nothing";

    struct Case {
        int index;
        json told;
        QString text;
    };
    // Each case selects one index and expects exactly one callback call, the highlight on that
    // index alone, and the header text with the answer in brackets.
    const std::vector<Case> cases = {
        {1, "Bravo", "Bravo (7/40)"},
        {2, nullptr, "No server, just run Arma"},
        {0, "Alpha", "Alpha (3/40)"},
        {2, nullptr, "No server, just run Arma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        told.clear();
        list.select(c.index);
        EXPECT_EQ(selected_entries(list), std::vector<int>{c.index});
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], c.told);
        EXPECT_EQ(list.text(), c.text);
    }

    // A disabled list and an index past the end choose nothing.
    told.clear();
    // select(0) is ignored while the list is disabled. With three rows, 3 is one past the last and
    // -1 is before the first, so both are ignored too, and index 2 stays selected.
    list.disable();
    list.select(0);
    list.enable();
    list.select(3);
    list.select(-1);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(selected_entries(list), std::vector<int>{2});
}

TEST(ServerList, AFailedQueryShowsTheErrorAndKeepsRefreshDisabled) {
    test::qt_app();
    // This path does not exist, so starting the child fails.
    const std::string missing = test::launcher_executable() + ".missing";
    ServerListController list(TaskContext{QString::fromStdString(missing), nullptr, std::nullopt});
    std::vector<std::pair<QString, QString>> popups;
    QObject::connect(&list, &ServerListController::error_popup,
                     [&](const QString& message, const QString& details) {
                         popups.emplace_back(message, details);
                     });
    list.set_servers({server_at("Alpha", 2302, true)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.refreshing(); }, WAIT_MS));
    // One popup for the single failed query, and it names the task.
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(popups[0].first.contains("query_servers")) << popups[0].first.toStdString();
    // Refresh stays off after a failure, unlike after a completed query.
    EXPECT_FALSE(list.refresh_enabled());
    EXPECT_EQ(players(list, 0), "") << "no answer ever arrived";
}

namespace {

// Depth-first over visual children, each parent before its children, so matches come out in
// item-tree order.
void collect(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& out) {
    if (item->objectName() == name) out.push_back(item);
    for (QQuickItem* child : item->childItems()) collect(child, name, out);
}

std::vector<QQuickItem*> items_named(QQuickItem* root, const QString& name) {
    std::vector<QQuickItem*> out;
    collect(root, name, out);
    return out;
}

}  // namespace

TEST(ServerList, TheViewShowsTheEntriesAndChoosesThroughTheController) {
    test::qt_app();
    // Makes the module's QML resources available under qrc.
    link_launcher_qml_module();
    FakeA2SServer alpha(FakeA2SServer::answering(9, 60));
    ServerListController list(real_tasks());
    json told = "nothing yet";
    list.set_selection_callback([&](const json& name) { told = name; });
    // The entries are filled before the view is created, so the view reads finished values.
    list.set_servers({server_at("Alpha", alpha.game_port(), true)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.refreshing(); }, WAIT_MS));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine,
                            QUrl(QStringLiteral("qrc:/Launcher/qml/server_list/ServerList.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // The controller is passed as an initial property; root is declared after the engine and the
    // component, so the view is deleted before them.
    std::unique_ptr<QObject> root(
        component.createWithInitialProperties({{"controller", QVariant::fromValue(&list)}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* view = qobject_cast<QQuickItem*>(root.get());
    ASSERT_NE(view, nullptr);

    std::vector<QString> names, answers;
    for (QQuickItem* label : items_named(view, "server_name"))
        names.push_back(label->property("text").toString());
    for (QQuickItem* label : items_named(view, "server_players"))
        answers.push_back(label->property("text").toString());
    // The labels come in row order: Alpha, then the no-server entry with an empty answer.
    EXPECT_EQ(names, (std::vector<QString>{"Alpha", "No server, just run Arma"}));
    EXPECT_EQ(answers, (std::vector<QString>{"9/60", ""}));
    const auto refresh = items_named(view, "server_refresh");
    ASSERT_EQ(refresh.size(), 1u);
    EXPECT_TRUE(refresh[0]->property("enabled").toBool());

    // Folded at first; unfolding gives the list its height.
    EXPECT_EQ(view->property("max_height").toDouble(), 0.0);
    // The fold state is toggled on the controller, and the view's height follows it.
    list.toggle_folded();
    EXPECT_FALSE(list.folded());
    // The unfolded height must fit three entry heights: the refresh row and both entries.
    EXPECT_GE(view->property("unfolded_height").toDouble(),
              3 * view->property("entry_height").toDouble())
        << "room for the refresh entry and both entries";

    // A press on the no-server entry goes through the controller.
    const auto none = items_named(view, "server_entry_1");
    ASSERT_EQ(none.size(), 1u);
    // Emits the delegate's released signal directly, as a press would; the choice goes through the
    // controller, which calls back with null and highlights index 1.
    QMetaObject::invokeMethod(none[0], "released");
    EXPECT_EQ(told, json(nullptr));
    EXPECT_EQ(selected_entries(list), std::vector<int>{1});
}

}  // namespace veltmark
