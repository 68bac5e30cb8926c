/*
 * Ties the servers, their entry model and the running query task together. set_servers rebuilds
 * the entries, carrying earlier answers over by name, then calls refresh to start a query_servers
 * task. Progress and resolve pass answers through show_answers, and a reject raises error_popup.
 * drop_query detaches any older task first, so only the newest task's callbacks act. update_text
 * recomputes the summary after each selection or answer change.
 */
#include "gui/server_list/server_list_controller.h"

#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>

#include "game/steam_query.h"
#include "gui/mod_manager.h"

namespace veltmark {

using json = nlohmann::json;

ServerListController::ServerListController(TaskContext tasks, QObject* parent)
    : QObject(parent), tasks_(std::move(tasks)) {
    // The model starts with the no-server entry alone and selected, so selected_entry has a row to
    // point at before any servers arrive.
    entries_.set_entries({{QString::fromUtf8(NO_SERVER_TEXT), {}, true}}, 0);
}

ServerListController::~ServerListController() {
    // A still-open task is ended so its callbacks, which capture this, are no longer heard.
    drop_query();
}

void ServerListController::set_servers(std::vector<Server> servers) {
    servers_ = std::move(servers);
    // A server listed again keeps its last answer until the new query brings
    // one, so that what is shown of it does not blink away at every check.
    std::map<QString, QString> answered;
    for (const ServerEntry& entry : entries_.entries())
        if (!entry.no_server) answered[entry.name] = entry.players;
    std::vector<ServerEntry> entries;
    // servers_.size() means that no server is selected, and it is also the index the no-server
    // entry receives below. For example, 3 servers with none marked give index 3, the no-server
    // row.
    std::size_t selected = servers_.size();
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        // A server without a name gets an empty name; servers sharing a name share one
        // carried-over answer.
        const QString name = QString::fromStdString(servers_[i].name.value_or(""));
        const auto last = answered.find(name);
        entries.push_back({name, last == answered.end() ? QString() : last->second, false});
        // Only the first server marked selected counts.
        if (servers_[i].selected && selected == servers_.size()) selected = i;
    }
    entries.push_back({QString::fromUtf8(NO_SERVER_TEXT), {}, true});
    entries_.set_entries(std::move(entries), selected);
    update_text();
    refresh();
}

void ServerListController::refresh() {
    // The refresh entry stays off while the query runs; a resolve turns it back on, and a reject
    // leaves it off.
    set_refresh_enabled(false);
    // The older task is detached before task_ is replaced, so its answers cannot overwrite the new
    // one's.
    drop_query();
    task_ = ModManager::query_servers(tasks_, servers_);
    // The third handler takes partial answers as they arrive and shows them at once; its number is
    // not used.
    then_typed<QueryServersTask>(
        *task_,
        {[this](const steam_query::ServerAnswers& answers) { on_query_servers_resolve(answers); },
         [this](const TaskFailure& failure) { on_query_servers_reject(failure); },
         [this](const steam_query::ServerAnswers& answers, double) { show_answers(answers); }});
    // task_ is now set, so refreshing reads true.
    emit refreshing_changed();
}

void ServerListController::drop_query() {
    if (!task_) return;
    // Its later messages are never heard: only the newest query counts.
    if (task_->is_open()) task_->request_termination_and_break_promises();
    task_.reset();
}

void ServerListController::on_query_servers_resolve(const steam_query::ServerAnswers& answers) {
    // task_ is cleared before the signal, so listeners read refreshing as false.
    task_.reset();
    show_answers(answers);
    // The field is set directly because the emit below already notifies both properties that share
    // refreshing_changed.
    refresh_enabled_ = true;
    emit refreshing_changed();
}

void ServerListController::on_query_servers_reject(const TaskFailure& failure) {
    spdlog::info("on_query_servers_reject: {}", failure.msg);
    task_.reset();
    // The refresh entry stays disabled until the next list.
    emit refreshing_changed();
    emit error_popup(QString::fromStdString(failure.msg), QString::fromStdString(failure.details));
}

void ServerListController::show_answers(const steam_query::ServerAnswers& answers) {
    spdlog::info("ServerList: answers {}", fmt::join(answers.server_data, ", "));
    const std::vector<ServerEntry>& entries = entries_.entries();
    // Servers, entries and answers side by side; the no-server entry has no answer.
    const std::size_t count =
        std::min({servers_.size(), entries.size(), answers.server_data.size()});
    for (std::size_t i = 0; i < count; ++i) {
        const QString answer = QString::fromStdString(answers.server_data[i]);
        // "Not known yet" does not hide a server's last answer.
        if (answer == QLatin1String(steam_query::RESPONSE_UNKNOWN) && !entries[i].players.isEmpty())
            continue;
        entries_.set_players(i, answer);
    }
    update_text();
}

void ServerListController::select(int index) {
    // The range is checked first; a disabled list then refuses even a valid index.
    if (index < 0 || index >= entries_.rowCount()) {
        spdlog::error("ServerList: No entry {} to select", index);
        return;
    }
    if (!enabled_) {
        spdlog::error("ServerList: Selection while the list is disabled: ignored");
        return;
    }
    entries_.select(static_cast<std::size_t>(index));
    update_text();
    if (!callback_) return;
    const ServerEntry& chosen = entries_.selected_entry();
    // The callback receives null for the no-server entry, otherwise the server's name, or an empty
    // string if it has none.
    callback_(chosen.no_server ? json(nullptr)
                               : json(servers_[entries_.selected()].name.value_or("")));
}

void ServerListController::update_text() {
    const ServerEntry& chosen = entries_.selected_entry();
    QString text;
    // Until an answer comes, only the name is shown; for example, name "Alpha" with answer "12"
    // gives "Alpha (12)".
    if (chosen.no_server || chosen.players.isEmpty())
        text = chosen.name;
    else
        text = QStringLiteral("%1 (%2)").arg(chosen.name, chosen.players);
    // The signal fires only on a real change, and it also notifies selected_note.
    if (text == text_) return;
    text_ = text;
    emit text_changed();
}

QString ServerListController::selected_note() const {
    const ServerEntry& chosen = entries_.selected_entry();
    // A note appears only when the chosen server's answer equals RESPONSE_DOWN.
    if (chosen.no_server || chosen.players != QLatin1String(steam_query::RESPONSE_DOWN)) return {};
    return QString::fromUtf8(SILENT_NOTE);
}

void ServerListController::set_enabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    emit enabled_changed();
}

void ServerListController::set_refresh_enabled(bool enabled) {
    if (enabled == refresh_enabled_) return;
    refresh_enabled_ = enabled;
    emit refreshing_changed();
}

void ServerListController::toggle_folded() {
    set_folded(!folded_);
}

void ServerListController::set_folded(bool folded) {
    if (folded == folded_) return;
    folded_ = folded;
    emit folded_changed();
}

}  // namespace veltmark
