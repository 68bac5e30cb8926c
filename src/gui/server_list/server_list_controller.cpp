#include "gui/server_list/server_list_controller.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>

#include "game/steam_query.h"
#include "gui/mod_manager.h"

namespace veltmark {

namespace {

using json = nlohmann::json;

std::string text_of(const json& data, const char* key) {
    if (!data.is_object() || !data.contains(key) || !data[key].is_string()) return {};
    return data[key].get<std::string>();
}

}  // namespace

ServerListController::ServerListController(TaskContext tasks, QObject* parent)
    : QObject(parent), tasks_(std::move(tasks)) {
    entries_.push_back({QString::fromUtf8(NO_SERVER_TEXT), {}, true});
}

ServerListController::~ServerListController() {
    drop_query();
}

void ServerListController::set_servers(std::vector<Server> servers) {
    servers_ = std::move(servers);
    // A server listed again keeps its last answer until the new query brings
    // one, so that what is shown of it does not blink away at every check.
    std::map<QString, QString> answered;
    for (const Entry& entry : entries_)
        if (!entry.no_server) answered[entry.name] = entry.players;
    entries_.clear();
    selected_ = servers_.size();
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        const QString name = QString::fromStdString(servers_[i].name.value_or(""));
        const auto last = answered.find(name);
        entries_.push_back({name, last == answered.end() ? QString() : last->second, false});
        if (servers_[i].selected && selected_ == servers_.size()) selected_ = i;
    }
    entries_.push_back({QString::fromUtf8(NO_SERVER_TEXT), {}, true});
    update_text();
    emit entries_changed();
    refresh();
}

QVariantList ServerListController::entries() const {
    QVariantList out;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        out.push_back(QVariantMap{{"name", entries_[i].name},
                                  {"players", entries_[i].players},
                                  {"selected", i == selected_},
                                  {"is_no_server", entries_[i].no_server}});
    return out;
}

void ServerListController::refresh() {
    set_refresh_enabled(false);
    drop_query();
    task_ = ModManager::query_servers(tasks_, servers_);
    task_->then([this](const json& data) { on_query_servers_resolve(data); },
                [this](const json& data) { on_query_servers_reject(data); },
                [this](const json& data, double) { on_query_servers_progress(data); });
    emit refreshing_changed();
}

void ServerListController::drop_query() {
    if (!task_) return;
    // Its later messages are never heard: only the newest query counts.
    if (task_->is_open()) task_->request_termination_and_break_promises();
    task_.reset();
}

void ServerListController::on_query_servers_progress(const json& data) {
    spdlog::info("on_query_servers_progress: {}", data.dump());
    show_answers(data);
}

void ServerListController::on_query_servers_resolve(const json& data) {
    spdlog::info("on_query_servers_resolve: {}", data.dump());
    task_.reset();
    show_answers(data);
    refresh_enabled_ = true;
    emit refreshing_changed();
}

void ServerListController::on_query_servers_reject(const json& data) {
    spdlog::info("on_query_servers_reject: {}", data.dump());
    task_.reset();
    // The refresh entry stays disabled until the next list.
    emit refreshing_changed();
    emit error_popup(QString::fromStdString(text_of(data, "msg")),
                     QString::fromStdString(text_of(data, "details")));
}

void ServerListController::show_answers(const json& data) {
    if (!data.is_object() || !data.contains("server_data") || !data["server_data"].is_array())
        return;
    const json& answers = data["server_data"];
    // Servers, entries and answers side by side; the no-server entry has no answer.
    const std::size_t count = std::min({servers_.size(), entries_.size(), answers.size()});
    for (std::size_t i = 0; i < count; ++i) {
        if (!answers[i].is_string()) continue;
        const QString answer = QString::fromStdString(answers[i]);
        // "Not known yet" does not hide a server's last answer.
        if (answer == QLatin1String(steam_query::RESPONSE_UNKNOWN) &&
            !entries_[i].players.isEmpty())
            continue;
        entries_[i].players = answer;
    }
    update_text();
    emit entries_changed();
}

void ServerListController::select(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        spdlog::error("ServerList: No entry {} to select", index);
        return;
    }
    if (!enabled_) {
        spdlog::error("ServerList: Selection while the list is disabled: ignored");
        return;
    }
    selected_ = static_cast<std::size_t>(index);
    update_text();
    emit entries_changed();
    if (!callback_) return;
    const Entry& chosen = entries_[selected_];
    callback_(chosen.no_server ? json(nullptr) : json(servers_[selected_].name.value_or("")));
}

void ServerListController::update_text() {
    const Entry& chosen = entries_[selected_];
    QString text;
    if (chosen.no_server || chosen.players.isEmpty())
        text = chosen.name;
    else
        text = QStringLiteral("%1 (%2)").arg(chosen.name, chosen.players);
    if (text == text_) return;
    text_ = text;
    emit text_changed();
}

QString ServerListController::selected_note() const {
    const Entry& chosen = entries_[selected_];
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
