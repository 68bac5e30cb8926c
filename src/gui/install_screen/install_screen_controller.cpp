/*
 * Drives the install screen from start-up to play: start() binds the action button, runs the
 * registry workaround and the requirements check, then start_mod_checking() downloads the metadata
 * or takes the cached copy and hands it to the mod manager's check. The check's result sets the
 * button to self-upgrade, play or install and may start an automatic download or seeding. All long
 * work goes through the single task_ slot, which holds one task at a time and is cleared before
 * the next is held. A periodic upkeep follows the game and starts or stops seeding by the seeding
 * policy. Every restart first abandons the task, then a poll timer waits until the slot is idle
 * before checking again.
 */
#include "gui/install_screen/install_screen_controller.h"

#include <spdlog/spdlog.h>

#include <filesystem>

#include "gui/install_screen/install_screen_texts.h"
#include "gui/qt_text.h"
#include "sync/sync_settings.h"
#include "utils/settings.h"

namespace veltmark {

namespace {

using json = nlohmann::json;
using State = ActionButtons::State;

constexpr const char* ARMA_LAUNCHER = "arma3launcher.exe";

// The running sync's new limit after the player changed one.
SpeedLimits speed_limit(const std::string& key, const json& value) {
    // Only the changed limit is filled in; the other keeps the default of SpeedLimits, and so does
    // the changed one when the new value is not a number (for example null).
    SpeedLimits limits;
    auto& limit =
        key == setting::max_upload_speed ? limits.max_upload_speed : limits.max_download_speed;
    if (value.is_number()) limit = value.get<std::int64_t>();
    return limits;
}

bool mod_folder_exists(const Settings& settings) {
    const json dir = settings.get(setting::mods_directory);
    // The error_code overload keeps an unreadable or missing path from throwing; it simply counts
    // as no folder, as does a setting that is not a string.
    std::error_code ec;
    return dir.is_string() && std::filesystem::is_directory(dir.get<std::string>(), ec);
}

}  // namespace

// Members are built in their declaration order, not this list's: task_, status_, buttons_,
// preparation_ and answers_ exist before download_ and publishing_ take references to them, and
// the preparation's callback reaches download_ only when a command is sent later.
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
      server_choice_(settings, mod_manager_, hooks_.set_background),
      buttons_(server_list_),
      preferences_mods_(settings, tasks),
      status_(options_.capitalize_status),
      game_(status_, hooks_.game_seen),
      preparation_(settings, tasks, mod_manager_,
                   [this](const std::string& command, const json& params) {
                       download_.send_to_preparation(command, params);
                   }),
      download_({settings_, mod_manager_, task_, status_, buttons_, preparation_, answers_}),
      news_(NewsFeedOptions{options_.news_url, options_.statistics_url, options_.domain,
                            options_.news_limits, options_.statistics_limits, hooks_.open_link}),
      watchdog_(
          MetadataWatchdogHooks{[this] { return watchdog_may_check(); },
                                [this] { return mod_manager_.download_mod_description(true); },
                                [this] { return settings_.get(setting::mod_data_cache); },
                                [this] {
                                    settings_.set(setting::automatic_download, true);
                                    restart_checking_mods(true);
                                }}),
      publishing_(options_.create_torrents, {settings_, mod_manager_, task_, status_, answers_}),
      upgrade_(hooks_.upgrade, options_.version.toStdString(),
               options_.executable_name.toStdString(), mod_manager_) {
    // A build id is cut to its first seven characters, e.g. version "1.2.0" with build "abcdef123"
    // gives the footer "VERSION: 1.2.0\nBUILD: ABCDEF1".
    const QString build =
        options_.build_id.isEmpty() ? QStringLiteral("N/A") : options_.build_id.left(7);
    footer_text_ = QStringLiteral("Version: %1\nBuild: %2").arg(options_.version, build).toUpper();
    upkeep_timer_.setInterval(options_.upkeep_interval);
    connect(&upkeep_timer_, &QTimer::timeout, this, [this] { seeding_upkeep(); });
    restart_timer_.setInterval(options_.restart_poll);
    // Polls every restart_poll until the slot reports no running task, then stops itself and
    // checks again with the flag saved by restart_checking_mods (false if none was saved).
    connect(&restart_timer_, &QTimer::timeout, this, [this] {
        if (task_.running()) return;
        restart_timer_.stop();
        task_.clear();
        start_mod_checking(restart_force_download_.value_or(false));
    });
    // The observer's id is kept so the destructor can unbind it and the settings no longer call
    // into this object.
    settings_observer_ = settings_.bind_on_change(
        [this](const std::string& key, const json& old_value, const json& new_value) {
            on_setting_changed(key, old_value, new_value);
        });
    server_list_.set_selection_callback([this](const json& name) { set_selected_server(name); });
    // A mod re-pointed or an optional mod chosen in the preferences changes
    // what is on disk or what is wanted: the last check no longer holds.
    preferences_mods_.set_on_manual_path(
        [this](const Mod&, const std::string&) { restart_checking_mods(false); });
    preferences_mods_.set_on_select([this](const Mod&) { restart_checking_mods(false); });
    connect_parts();
}

InstallScreenController::~InstallScreenController() {
    settings_.unbind_on_change(settings_observer_);
    task_.abandon();
}

void InstallScreenController::connect_parts() {
    connect(&buttons_, &ActionButtons::changed, this, &InstallScreenController::buttons_changed);
    connect(&server_choice_, &ServerChoice::text_changed, this,
            &InstallScreenController::servers_changed);
    connect(&server_choice_, &ServerChoice::gone, this, [this](const QString& name) {
        emit message_box({}, server_gone_text(name), false, 0);
    });
    connect(&buttons_, &ActionButtons::usable, this, &InstallScreenController::on_buttons_usable);
    connect(&server_list_, &ServerListController::error_popup, this,
            &InstallScreenController::error_popup);
    connect(&preferences_mods_, &ModListController::error, this,
            &InstallScreenController::error_popup);
    connect(&publishing_, &PublishingController::error_popup, this,
            &InstallScreenController::error_popup);

    connect(&download_, &DownloadController::mods_changed, this,
            [this](const json& syncing) { refresh_mods(syncing); });
    // After a sync the button is decided anew, then the mod list is redrawn without a syncing
    // list.
    connect(&download_, &DownloadController::finished, this, [this] {
        try_enable_play_button();
        refresh_mods();
    });
    connect(&download_, &DownloadController::retry_requested, this,
            [this] { restart_checking_mods(true); });
    connect(&download_, &DownloadController::failed, this,
            &InstallScreenController::on_download_failed);
    connect(&download_, &DownloadController::message_box, this,
            &InstallScreenController::message_box);
    connect(&download_, &DownloadController::question, this, &InstallScreenController::question);

    connect(&publishing_, &PublishingController::started, this,
            &InstallScreenController::disable_action_buttons);
    connect(&publishing_, &PublishingController::published, this,
            [this] { restart_checking_mods(true); });
    // A failed publish shows the failure on the status line and disables the buttons while keeping
    // the options usable.
    connect(&publishing_, &PublishingController::failed, this,
            [this](const QString& message, const QString& details) {
                status_.failed({message.toStdString(), details.toStdString()}, false);
                buttons_.disable_keeping_options();
                emit error_popup(message, details);
            });
    connect(&publishing_, &PublishingController::question, this,
            &InstallScreenController::question);
}

// Start-up

void InstallScreenController::start() {
    // A second call does nothing, so the buttons are bound and the stages run once.
    if (started_) return;
    started_ = true;
    buttons_.bind({[this] { play(); }, [this] { download_.install(); }, [this] { self_upgrade(); },
                   [this] { restart_checking_mods(true); },
                   [this] { download_.stop(DownloadController::End::cancelled); }},
                  mod_folder_exists(settings_));
    // The buttons stay disabled until a check, a failure or a retry offer decides them.
    disable_action_buttons();
    // The workaround calls its continuation once whether it succeeded or not, so stage_two runs
    // either way.
    if (hooks_.registry_workaround)
        hooks_.registry_workaround([this] { stage_two(); });
    else
        stage_two();
}

void InstallScreenController::stage_two() {
    // A missing hook counts as passed. On failure checking never starts; after requirements_retry
    // the check runs again verbosely, showing its reason in a box that cannot be closed.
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
    buttons_.set_state(State::checking);
    // A new check lifts the block that a failed check or sync put on automatic seeding.
    syncing_failed_ = false;
    mod_manager_.reset();
    refresh_mods();
    // Forced: the metadata is downloaded in the task slot, and news and statistics follow on
    // success. Otherwise the cached document is checked directly, with fresh false, so no news is
    // fetched.
    if (force_download) {
        task_.hold(mod_manager_.download_mod_description());
        then_typed<DownloadDescriptionTask>(
            *task_.task(),
            {[this](const MetadataDownloaded& got) { on_metadata_resolve(got.data, true); },
             [this](const TaskFailure& failure) { on_metadata_reject(failure); },
             [this](const TaskText& text, double) { show_task_text(text.msg); }});
    } else {
        on_metadata_resolve(settings_.get(setting::mod_data_cache), false);
    }
    upkeep_timer_.start();
    watchdog_.reschedule(settings_.get(setting::mod_data_cache));
}

// A task's progress: its text, with the working image.
void InstallScreenController::show_task_text(const std::string& text) {
    status_.working(true);
    status_.set(qs(text));
}

void InstallScreenController::on_metadata_resolve(const json& document, bool fresh) {
    // The slot is cleared first because checkmods holds its own task in the same slot.
    task_.clear();
    checkmods(document);
    watchdog_.reschedule(document);
    if (fresh) {
        news_.fetch();
        news_.send_statistics();
    }
}

void InstallScreenController::on_metadata_reject(const TaskFailure& failure) {
    task_.clear();
    status_.failed(failure, true);
    buttons_.disable_keeping_options();
    // The out-of-date case is recognised by this text inside the message; it ends here with the
    // buttons disabled and no cached fallback.
    if (failure.msg.find("launcher is out of date") != std::string::npos) {
        emit message_box(out_of_date_title(), out_of_date_text(options_.original_url), true, 0);
        return;
    }
    const json cache = settings_.get(setting::mod_data_cache);
    emit error_popup(
        with_download_advice(qs(failure.msg), options_.metadata_address, cache.is_null()),
        qs(failure.details));
    // Without a cached document the player can only retry; with one, the check goes on from the
    // cache and the news is fetched, but no statistics are sent.
    if (cache.is_null()) {
        offer_retry();
        return;
    }
    emit error_popup(cached_metadata_text(), {});
    checkmods(cache);
    news_.fetch();
}

// The retry state with only the button enabled leaves Retry as the one action, and the server
// choice is told there is no list.
void InstallScreenController::offer_retry() {
    buttons_.set_state(State::retry);
    server_choice_.no_server_list();
    buttons_.enable_button_only();
}

void InstallScreenController::checkmods(const json& document) {
    task_.hold(mod_manager_.prepare_and_check(document));
    then_typed<CheckModsTask>(*task_.task(),
                              {[this](const CheckResult& result) { on_checkmods_resolve(result); },
                               [this](const TaskFailure& failure) { on_checkmods_reject(failure); },
                               [this](const TaskText& text, double) { show_task_text(text.msg); }});
}

void InstallScreenController::on_checkmods_resolve(const CheckResult& result) {
    task_.clear();
    status_.working(false);
    status_.set(qs(result.msg));
    buttons_.disable_keeping_options();
    // Install is the starting guess; try_enable_play_button may turn it into play or self-upgrade.
    buttons_.set_state(State::install);
    if (publishing_.shown()) publishing_.set_enabled(true);
    server_choice_.choose_after_check();
    server_choice_.show_background();
    // When the upgrade check did not take the button, the buttons are enabled whatever state
    // try_enable_play_button left.
    if (!try_enable_play_button()) enable_action_buttons();
    // In the self-upgrade state the server choice and list are not shown or refreshed.
    if (button_state() != State::self_upgrade) {
        server_choice_.show();
        server_list_.set_servers(mod_manager_.get_servers());
        server_list_.set_folded(true);
    }
    refresh_mods();
    if (buttons_.enabled() && button_state() == State::install)
        status_.set(QStringLiteral(
            "You need to install or update mods. Your existing mods will be autodetected!"));
    start_automatically();
}

// The download or the seeding asked for before the check (after publishing,
// or by the metadata watchdog), once.
void InstallScreenController::start_automatically() {
    // Comparing with true makes a missing or non-boolean setting count as off.
    const bool download = settings_.get(setting::automatic_download) == true;
    const bool seed = settings_.get(setting::automatic_seed) == true;
    if (buttons_.enabled()) {
        // Seeding starts the install flow in any enabled state, play included; an automatic
        // download only when mods still need installing.
        if ((button_state() == State::install && download) || seed) download_.install();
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
    // Both flags are cleared after every check, so each request acts once at most, or is dropped
    // with an error logged.
    settings_.set(setting::automatic_download, false);
    settings_.set(setting::automatic_seed, false);
}

void InstallScreenController::set_selected_server(const json& name) {
    server_choice_.choose(name);
    restart_checking_mods(false);
}

void InstallScreenController::press_selected_server() {
    const State state = button_state();
    // The server button only folds the list in the play and install states; other states log and
    // ignore the press.
    if (state != State::play && state != State::install) {
        spdlog::error("Button selected_server pressed when it should not be accessible!");
        return;
    }
    server_list_.toggle_folded();
}

void InstallScreenController::on_checkmods_reject(const TaskFailure& failure) {
    task_.clear();
    status_.failed(failure, false);
    buttons_.disable_keeping_options();
    // Marks the failure so the upkeep does not start seeding until a new check succeeds.
    syncing_failed_ = true;
    emit error_popup(qs(failure.msg), qs(failure.details));
}

// The button and the lists beside it

bool InstallScreenController::try_enable_play_button() {
    // Buttons are disabled first; a self-upgrade offer wins, and any selected mod whose up_to_date
    // is not true keeps them disabled and returns false.
    disable_action_buttons();
    if (self_upgrade_check()) return true;
    for (const Mod& mod : mod_manager_.get_mods(true))
        if (mod.up_to_date != true) return false;
    game_.show();
    buttons_.set_state(State::play);
    // While the game may be running the buttons stay disabled; the upkeep enables them once it is
    // gone.
    if (!game_may_run()) enable_action_buttons();
    return false;
}

void InstallScreenController::on_buttons_usable(bool usable) {
    emit preferences_enabled(usable);
    if (!usable) return;
    // In the self-upgrade state the preferences' mods list is disabled; otherwise it is refilled
    // and enabled.
    if (button_state() == State::self_upgrade)
        preferences_mods_.disable();
    else
        refresh_preferences_mods();
}

void InstallScreenController::refresh_preferences_mods() {
    preferences_mods_.set_all_existing_mods(mod_manager_.get_mods(false, true, true, true));
    preferences_mods_.set_mods(mod_manager_.get_mods());
    preferences_mods_.enable();
}

void InstallScreenController::refresh_mods(const json& syncing) {
    // Before a check has chosen a server, the base mods alone.
    const bool server_chosen = !mod_manager_.get_servers().empty() &&
                               !settings_.get(setting::selected_server).is_boolean();
    mods_.set_mods(mod_states(mod_manager_.get_mods(true, true, server_chosen), syncing));
}

void InstallScreenController::on_download_failed(const QString& message, const QString& details) {
    // Buttons are enabled so the player can try again, while syncing_failed_ keeps the upkeep from
    // starting seeding.
    syncing_failed_ = true;
    enable_action_buttons();
    refresh_mods();
    emit error_popup(message, details);
}

// The self-upgrade

bool InstallScreenController::self_upgrade_check() {
    const SelfUpgradeOffer::Offer offer = upgrade_.offer();
    if (offer == SelfUpgradeOffer::Offer::none) return false;
    buttons_.set_state(State::self_upgrade);
    enable_action_buttons();
    // Needing administrator rights still claims the button but leaves it disabled, and a box
    // explains why.
    if (offer == SelfUpgradeOffer::Offer::needs_administrator) {
        disable_action_buttons();
        emit message_box(administrator_required_title(), administrator_required_text(), true, 0);
    }
    return true;
}

void InstallScreenController::self_upgrade() {
    // The launcher's own record is synced like the mods; hand_over runs only once its files are
    // complete.
    download_.sync_launcher([this] { upgrade_.hand_over(); });
}

void InstallScreenController::answer_question(int token, bool yes) {
    const PendingAnswers::Reply reply = answers_.take(token);
    // An empty reply for the token is skipped.
    if (reply) reply(yes);
}

// Play and seeding

bool InstallScreenController::game_may_run() const {
    // Without the hook the game never counts as running.
    return hooks_.arma_may_be_running && hooks_.arma_may_be_running();
}

void InstallScreenController::play() {
    spdlog::info("InstallScreen: User hit play");
    // Play is refused while the Arma 3 Launcher runs.
    if (hooks_.program_running && hooks_.program_running(ARMA_LAUNCHER)) {
        emit error_popup(QStringLiteral("Close Bohemia Interactive Arma 3 Launcher first!"), {});
        return;
    }
    // A running sync is ended before the launch unless the seeding type is "always".
    if (settings_.get(setting::seeding_type) != "always" && task_.running<SyncTask>())
        task_.request_termination();
    if (hooks_.run_game) hooks_.run_game(mod_manager_);
    disable_action_buttons();
    // Only when the game may run is it watched as starting and the sync's status kept quiet.
    if (game_may_run()) {
        game_.launched();
        download_.set_status_quiet(true);
    }
}

void InstallScreenController::seeding_upkeep() {
    // The upkeep acts only in the play state; during checks, installs and upgrades the ticks do
    // nothing.
    if (button_state() != State::play) return;
    const bool game_running = game_may_run();
    game_.follow(game_running);
    // The status stays quiet only while the game is starting, so seeding's text returns once the
    // game runs or is gone.
    download_.set_status_quiet(game_.status() == GameWatch::Status::starting);
    keep_seeding_policy(game_running);
    // Once the game is gone the buttons come back; while it runs, the notice about the Arma 3
    // Launcher appears at most once for this controller.
    if (!game_running) {
        enable_action_buttons();
    } else if (!launcher_notice_shown_ && hooks_.program_running &&
               hooks_.program_running(ARMA_LAUNCHER)) {
        launcher_notice_shown_ = true;
        emit error_popup(arma_launcher_instead_text(), {});
    }
}

void InstallScreenController::keep_seeding_policy(bool game_running) {
    const std::optional<bool> wanted =
        seeding_wanted(settings_.get(setting::seeding_type), game_running);
    // A nullopt from seeding_wanted leaves the sync as it is. Seeding stops only when a sync runs,
    // and starts only with an empty slot, at least one selected mod and no failed check or sync
    // since the last check.
    if (wanted == false && task_.running<SyncTask>()) {
        spdlog::info("Timer check: stopping seeding.");
        task_.request_termination();
        spdlog::info("upkeep: Enabling mods list in preferences");
        refresh_preferences_mods();
    } else if (wanted == true && task_.empty() && !mod_manager_.get_mods(true).empty() &&
               !syncing_failed_) {
        spdlog::info("Timer check: starting seeding.");
        download_.start_syncing(true);
        spdlog::info("upkeep: Disabling mods list in preferences");
        preferences_mods_.disable();
    }
}

// The watchdog checks the metadata while the mods are seeded beside no game.
bool InstallScreenController::watchdog_may_check() const {
    // The watchdog checks only while the slot runs a sync and the game is not running.
    return !game_may_run() && task_.running<SyncTask>();
}

// Restarts and the stop

void InstallScreenController::stop_processing() {
    // The task is abandoned rather than asked to end, and the upkeep and watchdog stop so neither
    // acts on the state in between.
    task_.abandon();
    upkeep_timer_.stop();
    watchdog_.stop();
    disable_action_buttons();
}

void InstallScreenController::restart_checking_mods(bool force_download) {
    disable_action_buttons();
    stop_processing();
    // The flag is kept for the restart timer, which starts the check once the slot is idle.
    restart_force_download_ = force_download;
    restart_timer_.start();
}

void InstallScreenController::show_troubleshooting(bool closable) {
    if (hooks_.show_troubleshooting) hooks_.show_troubleshooting(closable);
}

// All three timers stop so nothing restarts or starts seeding while the application closes; a
// running task is asked to terminate.
void InstallScreenController::application_stop() {
    spdlog::info("InstallScreen: Application Stop, Trying to close child process");
    upkeep_timer_.stop();
    watchdog_.stop();
    restart_timer_.stop();
    if (task_.running()) {
        spdlog::info("sending termination to task action {}", task_->action_name());
        task_.request_termination();
    } else {
        spdlog::info("No open task. App can just close");
    }
}

void InstallScreenController::on_setting_changed(const std::string& key, const json& old_value,
                                                 const json& new_value) {
    // The password never reaches the log; other values pass through mask_setting first.
    if (key == setting::auth_password) {
        spdlog::debug("InstallScreen: Setting changed: {} : {} -> {}", key, "<hidden>", "<hidden>");
    } else {
        // mod_data_cache holds the servers' passwords.
        spdlog::debug("InstallScreen: Setting changed: {} : {} -> {}", key,
                      display_value(mask_setting(key, old_value)),
                      display_value(mask_setting(key, new_value)));
    }
    if (key == setting::max_upload_speed || key == setting::max_download_speed) {
        // A new speed limit is sent to a running sync only; with no sync running nothing is sent.
        if (task_.running<SyncTask>()) {
            spdlog::debug("InstallScreen: Passing setting {}={} to syncing subprocess", key,
                          new_value.dump());
            task_->send_message(SyncTask::torrent_settings_command, speed_limit(key, new_value));
        }
    } else if (key == setting::mods_directory) {
        // A different mods directory invalidates the check, which restarts from the cached
        // metadata.
        restart_checking_mods(false);
    }
}

}  // namespace veltmark
