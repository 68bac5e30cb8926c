#include "gui/install_screen/install_screen_controller.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>

#include "gui/install_screen/sync_progress_text.h"
#include "gui/qt_text.h"
#include "gui/theme/label_markup.h"
#include "publish/make_torrent.h"
#include "sync/sync_settings.h"
#include "update/self_update.h"
#include "utils/markup_escape.h"
#include "utils/paths.h"
#include "utils/settings.h"

namespace veltmark {

namespace {

using json = nlohmann::json;

constexpr const char* STATE_PLAY = "play";
constexpr const char* STATE_CHECKING = "checking";
constexpr const char* STATE_INSTALL = "install";
constexpr const char* STATE_SELF_UPGRADE = "self_upgrade";
// The metadata could not be had and no cached copy serves: the button tries again.
constexpr const char* STATE_RETRY = "retry";
// A download runs: the button stops it, keeping what has arrived.
constexpr const char* STATE_CANCEL = "cancel";
constexpr const char* ARMA_LAUNCHER = "arma3launcher.exe";

std::string text_of(const json& data, const char* key) {
    if (!data.is_object() || !data.contains(key) || !data[key].is_string()) return {};
    return data[key].get<std::string>();
}

// The last line of the text, trailing white space removed.
QString last_line(const std::string& text) {
    QString trimmed = qs(text);
    while (!trimmed.isEmpty() && trimmed.back().isSpace()) trimmed.chop(1);
    const qsizetype end = trimmed.lastIndexOf('\n');
    return end < 0 ? trimmed : trimmed.mid(end + 1);
}

QString join_lines(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* line : lines) out << QString::fromUtf8(line);
    return out.join('\n');
}

bool mod_folder_exists(const Settings& settings) {
    const json dir = settings.get(setting::mods_directory);
    std::error_code ec;
    return dir.is_string() && std::filesystem::is_directory(dir.get<std::string>(), ec);
}

}  // namespace

InstallScreenController::InstallScreenController(Settings& settings, TaskContext tasks,
                                                 InstallScreenHooks hooks,
                                                 InstallScreenOptions options, QObject* parent)
    : QObject(parent),
      settings_(settings),
      tasks_(tasks),
      hooks_(std::move(hooks)),
      options_(std::move(options)),
      mod_manager_(settings, tasks),
      server_list_(tasks),
      preferences_mods_(settings, tasks),
      preparation_(settings, tasks, mod_manager_,
                   [this](const std::string& command, const json& params) {
                       send_to_preparation(command, params);
                   }),
      news_(NewsFeedOptions{options_.news_url, options_.statistics_url, options_.domain,
                            options_.news_limits, options_.statistics_limits, hooks_.open_link}),
      watchdog_(
          MetadataWatchdogHooks{[this] { return watchdog_may_check(); },
                                [this] { return mod_manager_.download_mod_description(true); },
                                [this] { return settings_.get(setting::mod_data_cache); },
                                [this] {
                                    settings_.set(setting::automatic_download, true);
                                    restart_checking_mods(true);
                                }}) {
    const QString build =
        options_.build_id.isEmpty() ? QStringLiteral("N/A") : options_.build_id.left(7);
    footer_text_ = QStringLiteral("Version: %1\nBuild: %2").arg(options_.version, build).toUpper();
    upkeep_timer_.setInterval(options_.upkeep_interval);
    connect(&upkeep_timer_, &QTimer::timeout, this, [this] { seeding_upkeep(); });
    restart_timer_.setInterval(options_.restart_poll);
    connect(&restart_timer_, &QTimer::timeout, this, [this] {
        if (task_ && task_->is_open()) return;
        restart_timer_.stop();
        task_.reset();
        start_mod_checking(restart_force_download_.value_or(false));
    });
    settings_observer_ = settings_.bind_on_change(
        [this](const std::string& key, const json& old_value, const json& new_value) {
            on_setting_changed(key, old_value, new_value);
        });
    action_button_.disable();
    server_list_.disable();
    server_list_.set_selection_callback([this](const json& name) { set_selected_server(name); });
    connect(&server_list_, &ServerListController::error_popup, this,
            &InstallScreenController::error_popup);
    // A mod re-pointed or an optional mod chosen in the preferences changes
    // what is on disk or what is wanted: the last check no longer holds.
    preferences_mods_.set_on_manual_path(
        [this](const Mod&, const std::string&) { restart_checking_mods(false); });
    preferences_mods_.set_on_select([this](const Mod&) { restart_checking_mods(false); });
    connect(&preferences_mods_, &ModListController::error, this,
            &InstallScreenController::error_popup);
}

InstallScreenController::~InstallScreenController() {
    settings_.unbind_on_change(settings_observer_);
    if (task_ && task_->is_open()) task_->request_termination_and_break_promises();
}

InstallScreenController::ButtonState InstallScreenController::button_state() const {
    const QVariant state = action_button_.get_button_state();
    if (state == STATE_PLAY) return ButtonState::play;
    if (state == STATE_INSTALL) return ButtonState::install;
    if (state == STATE_SELF_UPGRADE) return ButtonState::self_upgrade;
    if (state == STATE_RETRY) return ButtonState::retry;
    if (state == STATE_CANCEL) return ButtonState::cancel;
    return ButtonState::checking;
}

// Start-up

void InstallScreenController::start() {
    if (started_) return;
    started_ = true;
    setup_action_button();
    disable_action_buttons();
    if (hooks_.registry_workaround)
        hooks_.registry_workaround([this] { stage_two(); });
    else
        stage_two();
}

void InstallScreenController::setup_action_button() {
    action_button_.bind_state(STATE_PLAY, QStringLiteral("PLAY"), [this] { play(); });
    action_button_.bind_state(STATE_CHECKING, QStringLiteral("CHECKING..."),
                              DynamicButtonController::Action());
    action_button_.bind_state(
        STATE_INSTALL,
        mod_folder_exists(settings_) ? QStringLiteral("UPDATE") : QStringLiteral("INSTALL"),
        [this] { install(); });
    action_button_.bind_state(STATE_SELF_UPGRADE, QStringLiteral("UPGRADE"),
                              [this] { self_upgrade(); });
    action_button_.bind_state(STATE_RETRY, QStringLiteral("RETRY"),
                              [this] { restart_checking_mods(true); });
    action_button_.bind_state(STATE_CANCEL, QStringLiteral("CANCEL"),
                              [this] { stop_download(DownloadEnd::cancelled); });
    action_button_.set_button_state(STATE_CHECKING);
}

void InstallScreenController::stage_two() {
    if (!hooks_.check_requirements || hooks_.check_requirements(false)) {
        start_mod_checking(true);
        return;
    }
    spdlog::warn("InstallScreen: The requirements check failed; the launcher waits for a restart");
    QTimer::singleShot(options_.requirements_retry, this,
                       [this] { hooks_.check_requirements(true); });
}

// Checking

void InstallScreenController::start_mod_checking(bool force_download) {
    action_button_.set_button_state(STATE_CHECKING);
    syncing_failed_ = false;
    mod_manager_.reset();
    refresh_mods();
    if (force_download) {
        task_ = mod_manager_.download_mod_description();
        task_->then([this](const json& data) { on_metadata_resolve(data, true); },
                    [this](const json& data) { on_metadata_reject(data); },
                    [this](const json& data, double) { on_metadata_progress(data); });
    } else {
        on_metadata_resolve({{"data", settings_.get(setting::mod_data_cache)}}, false);
    }
    upkeep_timer_.start();
    watchdog_.reschedule(settings_.get(setting::mod_data_cache));
}

void InstallScreenController::on_metadata_progress(const json& data) {
    status_image_.show();
    set_status_label(qs(text_of(data, "msg")));
}

void InstallScreenController::on_metadata_resolve(const json& payload, bool fresh) {
    const json document = payload.value("data", json());
    task_.reset();
    checkmods(document);
    watchdog_.reschedule(document);
    if (fresh) {
        news_.fetch();
        news_.send_statistics();
    }
}

void InstallScreenController::on_metadata_reject(const json& data) {
    task_.reset();
    show_failure(data, true);
    const std::string message = text_of(data, "msg");
    if (message.find("launcher is out of date") != std::string::npos) {
        const QString link = QStringLiteral("[ref=%1][color=%2]%1[/color][/ref]")
                                 .arg(options_.original_url, QString(LINK_COLOR).mid(1));
        emit message_box(QStringLiteral("Get the new version of the launcher!"),
                         join_lines({"This launcher is out of date!",
                                     "You won't be able to download mods until you update to the "
                                     "latest version!",
                                     "", "Get it here:", ""}) +
                             "\n" + link,
                         true, 0);
        return;
    }
    const json cache = settings_.get(setting::mod_data_cache);
    emit error_popup(with_download_advice(qs(message), cache.is_null()),
                     qs(text_of(data, "details")));
    if (cache.is_null()) {
        offer_retry();
        return;
    }
    emit error_popup(join_lines({"The launcher could not download mod requirements from the "
                                 "master server.",
                                 "",
                                 "Using cached data from the last time the launcher has been "
                                 "used."}),
                     {});
    checkmods(cache);
    news_.fetch();
}

// A download that failed on the way (not an answer of the master) gets the
// address and what usually stands in the way.
QString InstallScreenController::with_download_advice(const QString& message,
                                                      bool retry_offered) const {
    if (!message.startsWith(QLatin1String("Downloading metadata: "))) return message;
    QString text = message;
    if (!options_.metadata_address.isEmpty())
        text += QStringLiteral("\n\nMaster server: ") +
                qs(escape_markup(options_.metadata_address.toStdString()));
    text += QStringLiteral(
        "\n\nCheck your internet connection. The master server may also be down for a "
        "moment, or a firewall may block the launcher.");
    if (retry_offered) text += QStringLiteral("\nPress RETRY to try again.");
    return text;
}

void InstallScreenController::offer_retry() {
    action_button_.set_button_state(STATE_RETRY);
    selected_server_text_ = QStringLiteral("NO SERVER LIST");
    emit servers_changed();
    action_button_.enable();
}

void InstallScreenController::checkmods(const json& document) {
    task_ = mod_manager_.prepare_and_check(document);
    task_->then([this](const json& data) { on_checkmods_resolve(data); },
                [this](const json& data) { on_checkmods_reject(data); },
                [this](const json& data, double) { on_metadata_progress(data); });
}

void InstallScreenController::on_checkmods_resolve(const json& data) {
    task_.reset();
    status_image_.hide();
    set_status_label(qs(text_of(data, "msg")));
    set_buttons(action_enabled(), true);
    disable_action_buttons();
    action_button_.set_button_state(STATE_INSTALL);
    if (options_.create_torrents) set_create_enabled(true);
    select_server_after_check();
    show_background();
    if (!try_enable_play_button()) enable_action_buttons();
    if (button_state() != ButtonState::self_upgrade) {
        show_selected_server();
        server_list_.set_servers(mod_manager_.get_servers());
        server_list_.set_folded(true);
    }
    refresh_mods();
    const bool enabled = action_enabled();
    if (enabled && button_state() == ButtonState::install)
        set_status_label(QStringLiteral(
            "You need to install or update mods. Your existing mods will be autodetected!"));
    const bool download = settings_.get(setting::automatic_download) == true;
    const bool seed = settings_.get(setting::automatic_seed) == true;
    if (enabled) {
        if ((button_state() == ButtonState::install && download) || seed) install();
    } else {
        if (download)
            spdlog::error(
                "on_checkmods_resolve: Automatic download scheduled but button not enabled. "
                "Removing...");
        if (seed)
            spdlog::error(
                "on_checkmods_resolve: Automatic seed scheduled but button not enabled. "
                "Removing...");
    }
    settings_.set(setting::automatic_download, false);
    settings_.set(setting::automatic_seed, false);
}

void InstallScreenController::show_selected_server() {
    const Server* server = mod_manager_.get_selected_server();
    selected_server_text_ = server ? qs(server->name.value_or(""))
                                   : QString::fromUtf8(ServerListController::NO_SERVER_TEXT);
    emit servers_changed();
}

void InstallScreenController::show_background() {
    if (!hooks_.set_background) return;
    const Server* server = mod_manager_.get_selected_server();
    hooks_.set_background(server && server->background ? QVariant(qs(*server->background))
                                                       : QVariant());
}

void InstallScreenController::set_selected_server(const json& name) {
    mod_manager_.select_server(name);
    show_selected_server();
    show_background();
    restart_checking_mods(false);
}

void InstallScreenController::press_selected_server() {
    const ButtonState state = button_state();
    if (state != ButtonState::play && state != ButtonState::install) {
        spdlog::error("Button selected_server pressed when it should not be accessible!");
        return;
    }
    server_list_.toggle_folded();
}

void InstallScreenController::select_server_after_check() {
    if (mod_manager_.get_servers().empty()) return;
    const json selected = settings_.get(setting::selected_server);
    if (selected == false) {
        mod_manager_.select_first_server_available();
        return;
    }
    try {
        mod_manager_.select_server(selected);
    } catch (const KeyNotFoundError&) {
        emit message_box({},
                         join_lines({"The server you selected previously is not available "
                                     "anymore:"}) +
                             "\n" + qs(selected.get<std::string>()) + "\n\n" +
                             join_lines({"The first server from the servers list has been "
                                         "automatically",
                                         "selected. To change that, click the server name."}),
                         false, 0);
        mod_manager_.select_first_server_available();
    }
}

void InstallScreenController::on_checkmods_reject(const json& data) {
    task_.reset();
    show_failure(data, false);
    syncing_failed_ = true;
    emit error_popup(qs(text_of(data, "msg")), qs(text_of(data, "details")));
}

void InstallScreenController::show_failure(const json& data, bool attention) {
    const std::string message = text_of(data, "msg");
    const std::string details = text_of(data, "details");
    // The status label is plain text: the message's markup goes, its escaped texts show as typed.
    const QString line =
        details.empty() ? markup_to_plain_text(last_line(message)) : last_line(details);
    if (attention) {
        status_image_.set_image(StatusImageController::ATTENTION);
        status_image_.show();
    } else {
        status_image_.hide();
    }
    set_status_label(line);
    set_buttons(action_enabled(), true);
    disable_action_buttons();
}

// The button

bool InstallScreenController::try_enable_play_button() {
    disable_action_buttons();
    if (self_upgrade_check()) return true;
    for (const Mod& mod : mod_manager_.get_mods(true))
        if (mod.up_to_date != true) return false;
    show_ready_status();
    action_button_.set_button_state(STATE_PLAY);
    if (!hooks_.arma_may_be_running || !hooks_.arma_may_be_running()) enable_action_buttons();
    return false;
}

void InstallScreenController::enable_action_buttons() {
    if (action_enabled()) return;
    action_button_.enable();
    server_list_.enable();
    server_list_.set_folded(true);
    set_buttons(true, options_enabled_);
    emit preferences_enabled(true);
    if (button_state() == ButtonState::self_upgrade)
        preferences_mods_.disable();
    else
        refresh_preferences_mods();
}

void InstallScreenController::refresh_preferences_mods() {
    preferences_mods_.set_all_existing_mods(mod_manager_.get_mods(false, true, true, true));
    preferences_mods_.set_mods(mod_manager_.get_mods());
    preferences_mods_.enable();
}

void InstallScreenController::disable_action_buttons() {
    if (!action_enabled()) return;
    action_button_.disable();
    server_list_.disable();
    server_list_.set_folded(true);
    set_buttons(false, options_enabled_);
    emit preferences_enabled(false);
}

void InstallScreenController::set_buttons(bool action, bool options) {
    if (server_button_enabled_ == action && options_enabled_ == options) return;
    server_button_enabled_ = action;
    options_enabled_ = options;
    emit buttons_changed();
}

void InstallScreenController::set_status_label(const QString& main, const json& secondary) {
    status_text_ = options_.capitalize_status ? main.toUpper() : main;
    status_secondary_ = secondary_status(secondary);
    emit status_changed();
}

void InstallScreenController::set_progress(double value) {
    if (progress_ == value) return;
    progress_ = value;
    emit progress_changed();
}

void InstallScreenController::refresh_mods(const json& syncing) {
    std::vector<ModState> list;
    // Before a check has chosen a server, the base mods alone.
    const bool server_chosen = !mod_manager_.get_servers().empty() &&
                               !settings_.get(setting::selected_server).is_boolean();
    for (const Mod& mod : mod_manager_.get_mods(true, true, server_chosen)) {
        QString state =
            mod.up_to_date == true ? QStringLiteral("complete") : QStringLiteral("incomplete");
        // During a sync: still being downloaded, or downloaded and being finished.
        if (syncing.is_array() && mod.up_to_date != true) {
            state = QStringLiteral("downloaded");
            for (const auto& name : syncing)
                if (name == mod.foldername) state = QStringLiteral("syncing");
        }
        list.push_back({qs(mod.foldername), state});
    }
    mods_.set_mods(std::move(list));
}

// Install, its questions and the sync

void InstallScreenController::install() {
    if (button_state() != ButtonState::play) disable_action_buttons();
    const bool seed = settings_.get(setting::automatic_seed) == true;
    task_ = mod_manager_.prepare_all();
    task_->then([this, seed](const json&) { start_syncing(seed); },
                [this](const json& data) { on_sync_reject(data); },
                [this](const json& data, double pct) { on_prepare_progress(data, pct); });
}

void InstallScreenController::on_prepare_progress(const json& data, double percentage) {
    status_image_.show();
    set_status_label(qs(text_of(data, "msg")));
    set_progress(percentage * 100);
    if (data.is_object() && data.contains("special_message"))
        preparation_.ask(data["special_message"]);
}

void InstallScreenController::send_to_preparation(const std::string& command, const json& params) {
    if (is_task_running<PrepareAllTask>()) task_->send_message(command, params);
}

void InstallScreenController::start_syncing(bool seed) {
    download_end_ = DownloadEnd::none;
    if (!seed) disable_action_buttons();
    task_ = mod_manager_.sync_all(seed);
    task_->then([this](const json& data) { on_sync_resolve(data); },
                [this](const json& data) { on_sync_reject(data); },
                [this](const json& data, double pct) { on_sync_progress(data, pct); });
    // A download (not a seeding sync the player plays beside) may be stopped.
    if (!seed && button_state() == ButtonState::install) {
        action_button_.set_button_state(STATE_CANCEL);
        action_button_.enable();
    }
}

// Ends the running download; its data and resume data are kept by the sync.
void InstallScreenController::stop_download(DownloadEnd why) {
    if (!is_task_running<SyncTask>() || download_end_ != DownloadEnd::none) return;
    spdlog::info("InstallScreen: The player stops the download ({})",
                 why == DownloadEnd::cancelled ? "cancel" : "retry");
    download_end_ = why;
    action_button_.disable();
    set_status_label(QStringLiteral("Stopping the download..."));
    task_->request_termination();
}

// A stopped download leaves the screen where INSTALL starts it again, or
// checks anew for a retry.
bool InstallScreenController::after_stopped_download() {
    const DownloadEnd end = download_end_;
    download_end_ = DownloadEnd::none;
    if (end == DownloadEnd::none) return false;
    action_button_.set_button_state(STATE_INSTALL);
    if (end == DownloadEnd::retry) {
        restart_checking_mods(true);
        return true;
    }
    status_image_.hide();
    set_progress(0);
    set_status_label(QStringLiteral("Download cancelled. What was downloaded is kept."));
    refresh_mods();
    enable_action_buttons();
    return true;
}

// The sync found no source for a while: the player may try again now or wait.
void InstallScreenController::ask_about_stall(const QString& text) {
    if (stall_question_open_) return;
    stall_question_open_ = true;
    const int token = answers_.add([this](bool retry) {
        stall_question_open_ = false;
        if (retry) stop_download(DownloadEnd::retry);
    });
    emit question(token,
                  text + QStringLiteral("\n\nTry again now? (No keeps waiting for the download.)"),
                  QStringLiteral("The download stands still"));
}

void InstallScreenController::on_sync_progress(const json& data, double percentage) {
    if (data.is_object() && data.contains("stalled") && data["stalled"].is_string())
        ask_about_stall(qs(data["stalled"].get<std::string>()));
    if (percentage == 1.0)
        status_image_.hide();
    else
        status_image_.show();
    // While the game starts, the status line says so and not what seeding does.
    if (data.is_object() && data.contains("msg") && game_status_ != GameStatus::starting)
        set_status_label(with_amounts(qs(text_of(data, "msg")), data, percentage),
                         mods_with_fractions(data));
    set_progress(percentage == 1.0 ? 0 : percentage * 100);
    refresh_mods(data.is_object() ? data.value("mods", json()) : json());
    if (!data.is_object() || !data.contains("message_box")) return;
    const json& box = data["message_box"];
    int token = 0;
    if (data.contains("tsplugin_request_action")) token = plugin_ack_token_ = next_token_++;
    emit message_box(qs(text_of(box, "title")), qs(text_of(box, "text")),
                     box.value("markup", false) == true, token);
}

void InstallScreenController::acknowledge(int token) {
    if (token == 0 || token != plugin_ack_token_) return;
    plugin_ack_token_ = 0;
    if (!is_task_running<SyncTask>()) return;
    spdlog::info(
        "InstallScreen: User acknowledged TS pluing installation. Sending continue command.");
    task_->send_message(SyncTask::install_plugins_command);
}

void InstallScreenController::on_sync_resolve(const json& data) {
    task_.reset();
    spdlog::info("InstallScreen: syncing finished");
    if (after_stopped_download()) return;
    status_image_.hide();
    set_status_label(qs(text_of(data, "msg")));
    disable_action_buttons();
    try_enable_play_button();
    refresh_mods();
}

void InstallScreenController::on_sync_reject(const json& data) {
    task_.reset();
    spdlog::info("InstallScreen: syncing failed");
    download_end_ = DownloadEnd::none;
    show_failure(data, false);
    if (button_state() == ButtonState::cancel) action_button_.set_button_state(STATE_INSTALL);
    syncing_failed_ = true;
    spdlog::info(
        "InstallScreen: syncing failed. Enabling the install button to allow installing again.");
    enable_action_buttons();
    refresh_mods();
    emit error_popup(qs(text_of(data, "msg")), qs(text_of(data, "details")));
}

bool InstallScreenController::is_task_running() const {
    return task_ && task_->is_open();
}

// The self-upgrade

std::string InstallScreenController::launcher_record_executable() const {
    const Mod& launcher = *mod_manager_.get_launcher();
    return (std::filesystem::path(launcher.parent_location.value_or("")) / launcher.foldername /
            (options_.executable_name.toStdString() + ".exe"))
        .string();
}

bool InstallScreenController::self_upgrade_check() {
    const auto running = hooks_.packed_executable ? hooks_.packed_executable() : std::nullopt;
    const auto& launcher = mod_manager_.get_launcher();
    if (!running || !launcher || !should_update(options_.version.toStdString(), launcher->version))
        return false;
    if (launcher->up_to_date == true &&
        compare_if_same_files(*running, launcher_record_executable())) {
        spdlog::error(
            "Metadata says there is a newer version {} than our version {} but the files are the "
            "same. Aborting upgrade request.",
            launcher->version, options_.version.toStdString());
        return false;
    }
    action_button_.set_button_state(STATE_SELF_UPGRADE);
    enable_action_buttons();
    if (require_admin_privileges(*running)) {
        disable_action_buttons();
        emit message_box(
            QStringLiteral("Administrator permissions required!"),
            join_lines({"This launcher is out of date and needs to be updated but it does not have",
                        "the required permissions to create new files!", "", "",
                        "You need to perform one of the following actions:", "",
                        "1) Run the launcher as administrator.",
                        "2) Or move the launcher to another directory that does not require "
                        "administrator",
                        "privileges to create files and run it again."}),
            true, 0);
    }
    return true;
}

void InstallScreenController::self_upgrade() {
    disable_action_buttons();
    task_ = mod_manager_.sync_launcher();
    task_->then(
        [this](const json&) {
            if (task_ && task_->is_open()) {
                task_->request_termination();
                spdlog::info("sending termination to task action {}", task_->action_name());
            }
            const auto running = hooks_.packed_executable();
            if (hooks_.request_update && running)
                hooks_.request_update(launcher_record_executable(), *running);
            if (hooks_.quit_application) hooks_.quit_application();
        },
        [this](const json& data) { on_sync_reject(data); },
        [this](const json& data, double pct) { on_sync_progress(data, pct); });
}

// Publishing

void InstallScreenController::set_create_enabled(bool enabled) {
    if (create_enabled_ == enabled) return;
    create_enabled_ = enabled;
    emit create_changed();
}

void InstallScreenController::make_torrent() {
    if (task_) {
        emit error_popup(QStringLiteral("Stop seeding first!"), {});
        return;
    }
    disable_action_buttons();
    set_create_enabled(false);
    status_image_.show();
    set_status_label(QStringLiteral("Creating torrents..."));
    auto prompt = [this](const YesNoQuestion& asked, PendingAnswers::Reply reply) {
        // The task names its question by a key; the administrator reads a title.
        const QString title = asked.title == CONFIRM_UPLOAD_TITLE
                                  ? QStringLiteral("Publish the changed mods?")
                                  : qs(asked.title);
        emit question(answers_.add([this, reply = std::move(reply)](bool yes) {
            if (!is_task_running<MakeTorrentTask>()) return;
            spdlog::info("InstallScreen: Sending reply to the task");
            reply(yes);
        }),
                      qs(asked.text), title);
    };
    task_ = mod_manager_.make_torrent(prompt);
    task_->then([this](const json& data) { on_make_torrent_resolve(data); },
                [this](const json& data) {
                    task_.reset();
                    show_failure(data, false);
                    emit error_popup(qs(text_of(data, "msg")), qs(text_of(data, "details")));
                },
                [this](const json& data, double) { on_metadata_progress(data); });
}

void InstallScreenController::answer_question(int token, bool yes) {
    const PendingAnswers::Reply reply = answers_.take(token);
    if (reply) reply(yes);
}

void InstallScreenController::on_make_torrent_resolve(const json& data) {
    task_.reset();
    set_status_label(qs(text_of(data, "msg")));
    set_create_enabled(true);
    status_image_.hide();
    if (data.value("mods_created", 0) <= 0) return;
    settings_.set(setting::automatic_seed, true);
    if (settings_.get(setting::seeding_type) == "never")
        settings_.set(setting::seeding_type, "while_not_playing");
    restart_checking_mods(true);
}

// Play and seeding

void InstallScreenController::play() {
    spdlog::info("InstallScreen: User hit play");
    if (hooks_.program_running && hooks_.program_running(ARMA_LAUNCHER)) {
        emit error_popup(QStringLiteral("Close Bohemia Interactive Arma 3 Launcher first!"), {});
        return;
    }
    if (settings_.get(setting::seeding_type) != "always" && is_task_running<SyncTask>())
        task_->request_termination();
    if (hooks_.run_game) hooks_.run_game(mod_manager_);
    disable_action_buttons();
    if (hooks_.arma_may_be_running && hooks_.arma_may_be_running()) {
        game_status_ = GameStatus::starting;
        show_ready_status();
    }
}

void InstallScreenController::show_ready_status() {
    switch (game_status_) {
        case GameStatus::starting:
            set_status_label(QStringLiteral("Starting Arma 3..."),
                             std::string("Waiting for Steam to start the game"));
            return;
        case GameStatus::running:
            set_status_label(QStringLiteral("Arma 3 is running"));
            return;
        case GameStatus::none:
            set_status_label(QStringLiteral("Ready to play"));
            return;
    }
}

// After PLAY: starting until the game's process shows, running until it ends.
void InstallScreenController::follow_the_game(bool arma_running) {
    GameStatus next = game_status_;
    if (!arma_running)
        next = GameStatus::none;
    else if (game_status_ == GameStatus::starting && hooks_.game_seen && hooks_.game_seen())
        next = GameStatus::running;
    if (next == game_status_) return;
    game_status_ = next;
    show_ready_status();
}

void InstallScreenController::seeding_upkeep() {
    if (button_state() != ButtonState::play) return;
    const bool arma_running = hooks_.arma_may_be_running && hooks_.arma_may_be_running();
    follow_the_game(arma_running);
    const json policy = settings_.get(setting::seeding_type);
    const bool stop = policy == "never" || (policy == "while_not_playing" && arma_running);
    const bool keep = policy == "always" || (policy == "while_not_playing" && !arma_running);
    if (stop && is_task_running<SyncTask>()) {
        spdlog::info("Timer check: stopping seeding.");
        task_->request_termination();
        spdlog::info("upkeep: Enabling mods list in preferences");
        refresh_preferences_mods();
    } else if (keep && !task_ && !mod_manager_.get_mods(true).empty() && !syncing_failed_) {
        spdlog::info("Timer check: starting seeding.");
        start_syncing(true);
        spdlog::info("upkeep: Disabling mods list in preferences");
        preferences_mods_.disable();
    }
    if (!arma_running) {
        enable_action_buttons();
    } else if (!launcher_notice_shown_ && hooks_.program_running &&
               hooks_.program_running(ARMA_LAUNCHER)) {
        launcher_notice_shown_ = true;
        emit error_popup(
            join_lines({"Uh, oh! Something went wrong!", "", "Arma 3 was supposed to be run...",
                        "...but Arma itself decided to run the Arma 3 launcher instead!", "",
                        "It's an Arma 3 bug. Close the Arma 3 launcher, restart this launcher",
                        "and try again."}),
            {});
    }
}

// The watchdog checks the metadata while the mods are seeded beside no game.
bool InstallScreenController::watchdog_may_check() const {
    const bool arma_running = hooks_.arma_may_be_running && hooks_.arma_may_be_running();
    return !arma_running && is_task_running<SyncTask>();
}

// Restarts and the stop

void InstallScreenController::stop_processing() {
    if (task_ && task_->is_open()) task_->request_termination_and_break_promises();
    upkeep_timer_.stop();
    watchdog_.stop();
    disable_action_buttons();
}

void InstallScreenController::restart_checking_mods(bool force_download) {
    disable_action_buttons();
    stop_processing();
    restart_force_download_ = force_download;
    restart_timer_.start();
}

void InstallScreenController::show_troubleshooting(bool closable) {
    if (hooks_.show_troubleshooting) hooks_.show_troubleshooting(closable);
}

void InstallScreenController::application_stop() {
    spdlog::info("InstallScreen: Application Stop, Trying to close child process");
    upkeep_timer_.stop();
    watchdog_.stop();
    restart_timer_.stop();
    if (task_ && task_->is_open()) {
        task_->request_termination();
        spdlog::info("sending termination to task action {}", task_->action_name());
    } else {
        spdlog::info("No open task. App can just close");
    }
}

void InstallScreenController::on_setting_changed(const std::string& key, const json& old_value,
                                                 const json& new_value) {
    if (key == setting::auth_password) {
        spdlog::debug("InstallScreen: Setting changed: {} : {} -> {}", key, "<hidden>", "<hidden>");
    } else {
        // mod_data_cache holds the servers' passwords.
        spdlog::debug("InstallScreen: Setting changed: {} : {} -> {}", key,
                      display_value(mask_setting(key, old_value)),
                      display_value(mask_setting(key, new_value)));
    }
    if (key == setting::max_upload_speed || key == setting::max_download_speed) {
        if (is_task_running<SyncTask>()) {
            spdlog::debug("InstallScreen: Passing setting {}={} to syncing subprocess", key,
                          new_value.dump());
            task_->send_message(SyncTask::torrent_settings_command, {{key, new_value}});
        }
    } else if (key == setting::mods_directory) {
        restart_checking_mods(false);
    }
}

}  // namespace veltmark
