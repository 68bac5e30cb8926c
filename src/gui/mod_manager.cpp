/*
 * Keeps the mod, server and launcher records of the last check and starts the background tasks
 * that use them. Each task starts through start with tasks_, and its handlers write back into the
 * records or the settings. A resolved check replaces every record, sync progress marks finished
 * mods as up to date, and a failed description download clears everything. The selected server is
 * stored in the settings by name, not in the records; get_selected_server finds its record. Tasks
 * that may ask a question get answer_yes_no_questions, which passes each question to a prompt and
 * sends the reply back.
 */
#include "gui/mod_manager.h"

#include <spdlog/spdlog.h>

#include "game/run_the_game.h"
#include "sync/sync_settings.h"

namespace veltmark {

namespace {

template <typename Record>
std::string joined_text_forms(const std::vector<Record>& records) {
    std::string out;
    // Records are joined by newlines, for example two records give "A\nB" and none gives "".
    for (size_t i = 0; i < records.size(); ++i) out += (i ? "\n" : "") + records[i].to_string();
    return out;
}

std::string text_or_empty(const nlohmann::json& value) {
    // An absent or non-string setting gives an empty string, so the task gets empty credentials.
    return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace

void answer_yes_no_questions(const std::shared_ptr<BackgroundTask>& task, YesNoPrompt prompt) {
    // The handler lives inside the task, so holding the task weakly avoids a cycle that would keep
    // it alive. A reply given after the task is gone is dropped.
    std::weak_ptr<BackgroundTask> weak = task;
    task->add_progress_handler(
        [weak, prompt = std::move(prompt)](const nlohmann::json& data, double) {
            const auto special = special_message_of(data);
            // Every other progress message is ignored.
            if (!special || special->command != YES_NO_QUESTION) return;
            prompt(special->params.get<YesNoQuestion>(), [weak](bool yes) {
                if (auto task = weak.lock()) task->send_message(YES_NO_ANSWER, YesNoAnswer{yes});
            });
        });
}

ModManager::ModManager(Settings& settings, TaskContext tasks)
    : settings_(settings), tasks_(std::move(tasks)) {
    // reset leaves every record empty until a check resolves.
    reset();
}

void ModManager::reset() {
    clear_mods();
    clear_servers();
    clear_launcher();
}

std::vector<Mod> ModManager::get_mods(bool only_selected, bool include_base, bool include_server,
                                      bool include_all_servers) const {
    std::vector<Mod> result;
    // Base mods come first, then server mods; include_all_servers takes every server's mods and
    // makes include_server irrelevant.
    if (include_base) result = mods_;
    if (include_all_servers) {
        for (const auto& server : servers_)
            result.insert(result.end(), server.mods.begin(), server.mods.end());
    } else if (include_server) {
        if (const Server* server = get_selected_server())
            result.insert(result.end(), server->mods.begin(), server->mods.end());
    }
    if (only_selected)
        std::erase_if(result, [](const Mod& m) { return m.optional && !m.selected; });
    return result;
}

const Server* ModManager::get_selected_server() const {
    const nlohmann::json selected = settings_.get(setting::selected_server);
    if (selected.is_null()) return nullptr;
    // A boolean selection is refused, and a null one means no server.
    if (selected.is_boolean())
        throw std::logic_error(
            "Self protection: can't get selected server. Selection is \"False\". Report this bug!");
    // A non-string selection is compared as its JSON text, so the number 5 is compared as "5".
    const std::string name = selected.is_string() ? selected.get<std::string>() : selected.dump();
    for (const auto& server : servers_)
        if (server.name == name) return &server;
    // A name missing from the list throws instead of returning null.
    throw KeyNotFoundError("Selected server not present in servers list: " + name);
}

void ModManager::select_server(const nlohmann::json& name) {
    // An empty list is refused even when clearing the selection.
    if (servers_.empty())
        throw std::logic_error("Self protection: can't select server if the server list is empty!");
    if (name.is_boolean())
        throw std::logic_error(
            "Self protection: can't select server. Selection is \"False\". Report this bug!");
    if (name.is_null()) {
        settings_.set(setting::selected_server, nullptr);
        spdlog::info("select_server: Selected {}", "None");
        return;
    }
    // A non-string, non-null name makes nlohmann's get throw.
    const std::string wanted = name.get<std::string>();
    bool found = false;
    // Each server's flag is rewritten, set on a name match and cleared otherwise. On an unknown
    // name all flags are cleared but the stored setting is kept.
    for (auto& server : servers_) {
        server.selected = server.name == wanted;
        found = found || server.selected;
    }
    if (!found) throw KeyNotFoundError("Unknown server: " + wanted);
    settings_.set(setting::selected_server, wanted);
    spdlog::info("select_server: Selected {}", wanted);
}

std::string ModManager::select_first_server_available() {
    if (servers_.empty())
        throw std::logic_error("Self protection: can't select server if the server list is empty!");
    // A first server without a name passes "", which matches no server name that is present.
    const std::string name = servers_.front().name.value_or("");
    select_server(name);
    return name;
}

void ModManager::run_the_game(const GameContext& game) {
    // This throws when the stored selection names a server the records lack.
    const Server* server = get_selected_server();
    spdlog::info("run_the_game: Running Arma 3 and connecting to server: {}",
                 server ? server->to_string() : std::string("None"));
    std::vector<std::string> folders;
    // Only selected mods are passed to the game.
    for (const auto& m : get_mods(true)) folders.push_back(m.foldername);
    if (!server) {
        veltmark::run_the_game(game, folders, std::nullopt, nullptr, std::nullopt, teamspeak_);
        return;
    }
    // Both a null and an empty array count as no teamspeak, in which case the check's base
    // teamspeak is used.
    const bool has_teamspeak = !server->teamspeak.is_null() &&
                               !(server->teamspeak.is_array() && server->teamspeak.empty());
    // The server's battleye wins over the base value, and with neither set it defaults to true.
    const std::optional<bool> battleye = server->battleye ? server->battleye : battleye_;
    veltmark::run_the_game(game, folders, server->ip, server->port, server->password,
                           has_teamspeak ? server->teamspeak : teamspeak_, battleye.value_or(true));
}

std::shared_ptr<BackgroundTask> ModManager::download_mod_description(bool dry_run) {
    // The credentials are read once, when the task starts.
    const DownloadDescriptionTask::Args args{text_or_empty(settings_.get(setting::auth_login)),
                                             text_or_empty(settings_.get(setting::auth_password))};
    TypedHandlers<DownloadDescriptionTask> handlers;
    // A dry run attaches no handlers: the result is not cached and a failure does not clear the
    // records.
    if (!dry_run) {
        handlers.resolve = [this](const MetadataDownloaded& got) {
            settings_.set(setting::mod_data_cache, got.data);
        };
        handlers.reject = [this](const TaskFailure&) { reset(); };
    }
    return start<DownloadDescriptionTask>(tasks_, args, std::move(handlers));
}

std::shared_ptr<BackgroundTask> ModManager::prepare_and_check(const nlohmann::json& document) {
    const CheckModsTask::Args args{settings_.value(setting::mods_directory),
                                   settings_.value(setting::launcher_basedir), document,
                                   settings_.value(setting::selected_optional_mods)};
    // Only the resolve handler is set; the three slots are resolve, reject and progress, as
    // start_sync uses the third.
    return start<CheckModsTask>(
        tasks_, args,
        {[this](const CheckResult& result) { on_prepare_and_check_resolve(result); }, {}, {}});
}

std::shared_ptr<BackgroundTask> ModManager::start_sync(const std::vector<Mod>& elements,
                                                       bool seed) {
    const SyncTask::Args args{elements, settings_.value(setting::max_download_speed),
                              settings_.value(setting::max_upload_speed), seed};
    // Only progress is handled; finished folders are marked in the records as they arrive.
    return start<SyncTask>(tasks_, args, {{}, {}, [this](const SyncProgress& progress, double pct) {
                                              on_sync_all_progress(progress, pct);
                                          }});
}

std::shared_ptr<BackgroundTask> ModManager::sync_all(bool seed) {
    std::vector<Mod> elements = get_mods(true);
    // The launcher record, if any, joins the sync after the selected mods.
    if (launcher_) elements.push_back(*launcher_);
    // A seeding sync carries only what the last check found complete.
    if (seed) std::erase_if(elements, [](const Mod& m) { return m.up_to_date != true; });
    return start_sync(elements, seed);
}

std::shared_ptr<BackgroundTask> ModManager::sync_launcher(bool seed) {
    std::vector<Mod> elements;
    if (launcher_) elements.push_back(*launcher_);
    return start_sync(elements, seed);
}

std::shared_ptr<BackgroundTask> ModManager::prepare_all() {
    // The first list uses get_mods's default flags, and the second holds base mods plus every
    // server's mods.
    const PrepareAllTask::Args args{get_mods(), get_mods(false, true, true, true),
                                    settings_.value(setting::mods_directory)};
    return start<PrepareAllTask>(tasks_, args);
}

std::shared_ptr<BackgroundTask> ModManager::make_torrent(YesNoPrompt prompt) {
    std::vector<Mod> mods = get_mods(true);
    if (launcher_) mods.push_back(*launcher_);
    // The folders are looked at now: the administrator changed them after the last check.
    for (Mod& mod : mods) mod.up_to_date.reset();
    auto task = start<MakeTorrentTask>(
        tasks_, {settings_.value(setting::launcher_basedir), std::move(mods)});
    // The question handler is attached after start returns, on the task just made.
    answer_yes_no_questions(task, std::move(prompt));
    return task;
}

std::shared_ptr<BackgroundTask> ModManager::query_servers(const TaskContext& tasks,
                                                          const std::vector<Server>& servers) {
    QueryServersTask::Args args;
    for (const Server& server : servers)
        args.servers.push_back({server.name.value_or(""), server.ip, server.port});
    return start<QueryServersTask>(tasks, args);
}

std::shared_ptr<BackgroundTask> ModManager::symlink_mod(const TaskContext& tasks,
                                                        const std::string& mod_folder,
                                                        const std::string& real_location,
                                                        YesNoPrompt prompt) {
    auto task = start<SymlinkModTask>(tasks, {mod_folder, real_location});
    answer_yes_no_questions(task, std::move(prompt));
    return task;
}

void ModManager::on_prepare_and_check_resolve(CheckResult result) {
    // Every record is replaced by the check's result, and the logging below reads the new values.
    mods_ = std::move(result.mods);
    launcher_ = std::move(result.launcher);
    servers_ = std::move(result.servers);
    teamspeak_ = std::move(result.teamspeak);
    battleye_ = result.battleye;

    spdlog::info("ModManager: Got base mods:\n{}", joined_text_forms(mods_));
    spdlog::info("ModManager: Got servers:\n{}", joined_text_forms(servers_));
    if (launcher_) spdlog::info("ModManager: Got launcher:\n{}", launcher_->to_string());
    if (!teamspeak_.is_null())
        spdlog::info("ModManager: Got base teamspeak:\n{}", display_value(teamspeak_));
    if (battleye_)
        spdlog::info("ModManager: Got base battleye:\n{}", *battleye_ ? "True" : "False");
}

void ModManager::on_sync_all_progress(const SyncProgress& progress, double) {
    // Only messages naming a finished element change anything.
    if (!progress.finished_element) return;
    const std::string& folder = *progress.finished_element;
    // The records themselves are marked: get_mods() hands out copies.
    auto complete = [&](Mod& m) {
        if (m.foldername == folder) m.up_to_date = true;
    };
    for (auto& m : mods_) complete(m);
    const nlohmann::json selected = settings_.get(setting::selected_server);
    // Only the selected server's mods are marked besides the base mods; the launcher record is not
    // marked here.
    for (auto& server : servers_)
        if (selected.is_string() && server.name == selected.get<std::string>())
            for (auto& m : server.mods) complete(m);
}

}  // namespace veltmark
