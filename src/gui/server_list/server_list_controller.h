#pragma once
// The list of game servers to play on: one entry per server with its live
// player count, a last entry for playing without a server, and a refresh
// entry. Each new set of servers and each refresh starts a fresh
// "query_servers" task; only the latest task is heard.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "game/steam_query.h"
#include "gui/background_task.h"
#include "gui/server_list/server_entry_model.h"
#include "gui/typed_task.h"
#include "sync/server.h"

namespace veltmark {

class ServerListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The install screen makes the server list's controller")
    // The entries in display order, the no-server entry last.
    Q_PROPERTY(ServerEntryModel* entries READ entries CONSTANT)
    // A query task runs and is heard.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshing_changed)
    // The refresh entry may be pressed: no query runs and the last one did not fail.
    Q_PROPERTY(bool refresh_enabled READ refresh_enabled NOTIFY refreshing_changed)
    // The selected server and its answer, "{} ({})".
    Q_PROPERTY(QString text READ text NOTIFY text_changed)
    // What the player should know of the chosen server: that it did not
    // answer its query; empty otherwise.
    Q_PROPERTY(QString selected_note READ selected_note NOTIFY text_changed)
    // The whole list may be used (the install screen disables it during an action).
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabled_changed)
    // The list is folded away; the view animates its height on a change.
    Q_PROPERTY(bool folded READ folded NOTIFY folded_changed)

  public:
    // A server name, or null for playing without a server.
    using SelectionCallback = std::function<void(const nlohmann::json& name_or_null)>;

    static constexpr const char* NO_SERVER_TEXT = "No server, just run Arma";
    // Short: it fits one line above the server button.
    static constexpr const char* SILENT_NOTE = "This server did not answer.";

    explicit ServerListController(TaskContext tasks, QObject* parent = nullptr);
    ~ServerListController() override;

    // Rebuilds every entry (a server marked selected starts selected, else the
    // no-server entry; a server listed before keeps its last answer), then
    // starts a query.
    void set_servers(std::vector<Server> servers);
    const std::vector<Server>& servers() const { return servers_; }
    void set_selection_callback(SelectionCallback callback) { callback_ = std::move(callback); }
    // The running query task, or null.
    const std::shared_ptr<BackgroundTask>& task() const { return task_; }

    ServerEntryModel* entries() { return &entries_; }
    const ServerEntryModel& entries() const { return entries_; }
    bool refreshing() const { return task_ != nullptr; }
    bool refresh_enabled() const { return refresh_enabled_; }
    QString text() const { return text_; }
    QString selected_note() const;
    bool enabled() const { return enabled_; }
    bool folded() const { return folded_; }

    // The refresh entry: ends a running query unheard and starts a fresh one.
    Q_INVOKABLE void refresh();
    // Makes the entry at index the only selected one and tells the callback.
    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void enable() { set_enabled(true); }
    Q_INVOKABLE void disable() { set_enabled(false); }
    Q_INVOKABLE void toggle_folded();
    void set_folded(bool folded);

  signals:
    void refreshing_changed();
    void text_changed();
    void enabled_changed();
    void folded_changed();
    // A failed query: the reject's message (empty for the default text) and details.
    void error_popup(const QString& message, const QString& details);

  private:
    void on_query_servers_resolve(const steam_query::ServerAnswers& answers);
    void on_query_servers_reject(const TaskFailure& failure);
    void show_answers(const steam_query::ServerAnswers& answers);
    void update_text();
    void set_enabled(bool enabled);
    void set_refresh_enabled(bool enabled);
    void drop_query();

    TaskContext tasks_;
    std::vector<Server> servers_;
    ServerEntryModel entries_;
    std::shared_ptr<BackgroundTask> task_;
    SelectionCallback callback_;
    bool refresh_enabled_ = false;
    QString text_;
    bool enabled_ = true;
    bool folded_ = true;
};

}  // namespace veltmark
