#pragma once
// The install screen's logic: the start-up stages, the metadata download, the
// check, the preparation with its questions, the sync and the seeding kept by
// policy, restarts, Play and the application's stop. The news, the metadata
// watchdog, the preparation's questions and the mod list are objects of their own.
// The long work runs in background tasks that the mod manager starts; this
// controller only starts them, listens and changes what the screen shows.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "gui/install_screen/metadata_watchdog.h"
#include "gui/install_screen/mod_list_controller.h"
#include "gui/install_screen/mod_state_model.h"
#include "gui/install_screen/news_feed.h"
#include "gui/install_screen/preparation_questions.h"
#include "gui/mod_manager.h"
#include "gui/pending_answers.h"
#include "gui/server_list/server_list_controller.h"
#include "gui/widgets/dynamic_button_controller.h"
#include "gui/widgets/status_image_controller.h"
#include "json/input_limits.h"

namespace veltmark {

// What the screen asks of the game and of the window around it.
struct InstallScreenHooks {
    // Arma 3 may be running (without marking a new launch).
    std::function<bool()> arma_may_be_running;
    // The game's process has been seen since the last launch.
    std::function<bool()> game_seen;
    // A process of that file name runs.
    std::function<bool(const std::string&)> program_running;
    // Starts the game with the manager's selection; failures are the hook's to show.
    std::function<void(ModManager&)> run_game;
    // The registry workaround; calls the continuation once, on success or failure.
    std::function<void(std::function<void()>)> registry_workaround;
    // The requirements check; verbose shows the reason in a box that cannot be closed.
    std::function<bool(bool verbose)> check_requirements;
    // The selected server's background address, or null.
    std::function<void(const QVariant&)> set_background;
    // The running executable when it is the packed release (the only one
    // that upgrades itself), else nothing.
    std::function<std::optional<std::string>()> packed_executable;
    // Starts the updater: the downloaded executable and the one to replace.
    std::function<void(const std::string& new_executable, const std::string& running)>
        request_update;
    // Ends the application (after the hand-over to the updater).
    std::function<void()> quit_application;
    // Shows where TeamSpeak, Arma 3 and Steam were found, in a box that
    // stays or, when closable, one the player can close.
    std::function<void(bool closable)> show_troubleshooting;
    // Hands a web address to the desktop's opener.
    std::function<void(const QString&)> open_link;
};

struct InstallScreenOptions {
    QString version;
    QString build_id;
    QString news_url;
    QString statistics_url;
    QString domain;
    QString original_url;
    // The metadata's address, named when it cannot be downloaded.
    QString metadata_address;
    // Developer mode with torrent creation: the CREATE button publishes.
    bool create_torrents = false;
    // The launcher executable's name without ".exe", inside the launcher record's folder.
    QString executable_name;
    bool capitalize_status = false;
    // The community's pages offered on the screen (community_links).
    QVariantList links;
    std::chrono::milliseconds upkeep_interval{1000};
    std::chrono::milliseconds restart_poll{200};
    std::chrono::milliseconds requirements_retry{100};
    DownloadLimits news_limits = NEWS_DOWNLOAD;
    DownloadLimits statistics_limits = STATISTICS_DOWNLOAD;
};

class InstallScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the install screen's controller")
    Q_PROPERTY(DynamicButtonController* action_button READ action_button CONSTANT)
    Q_PROPERTY(StatusImageController* status_image READ status_image CONSTANT)
    Q_PROPERTY(ServerListController* server_list READ server_list CONSTANT)
    // The preferences' mods list: the base mods and the selected server's.
    Q_PROPERTY(ModListController* preferences_mods READ preferences_mods CONSTANT)
    Q_PROPERTY(QString status_text READ status_text NOTIFY status_changed)
    Q_PROPERTY(QString status_secondary READ status_secondary NOTIFY status_changed)
    Q_PROPERTY(double progress READ progress NOTIFY progress_changed)
    Q_PROPERTY(bool options_enabled READ options_enabled NOTIFY buttons_changed)
    Q_PROPERTY(bool server_button_enabled READ server_button_enabled NOTIFY buttons_changed)
    Q_PROPERTY(QString selected_server_text READ selected_server_text NOTIFY servers_changed)
    Q_PROPERTY(QString footer_text READ footer_text CONSTANT)
    Q_PROPERTY(NewsFeed* news READ news CONSTANT)
    // The preparation's questions to the player and the answers.
    Q_PROPERTY(PreparationQuestions* preparation READ preparation CONSTANT)
    // The community's pages: maps with name, url and icon (empty without one).
    Q_PROPERTY(QVariantList links READ links CONSTANT)
    // The selected mods with their state.
    Q_PROPERTY(ModStateModel* mods READ mods CONSTANT)
    // The administrator's CREATE button (developer mode with torrent creation).
    Q_PROPERTY(bool create_shown READ create_shown CONSTANT)
    Q_PROPERTY(bool create_enabled READ create_enabled NOTIFY create_changed)

  public:
    enum class ButtonState { play, checking, install, self_upgrade, retry, cancel };

    InstallScreenController(Settings& settings, TaskContext tasks, InstallScreenHooks hooks,
                            InstallScreenOptions options, QObject* parent = nullptr);
    ~InstallScreenController() override;

    ModManager& mod_manager() { return mod_manager_; }
    DynamicButtonController* action_button() { return &action_button_; }
    StatusImageController* status_image() { return &status_image_; }
    ServerListController* server_list() { return &server_list_; }
    ModListController* preferences_mods() { return &preferences_mods_; }
    QString status_text() const { return status_text_; }
    QString status_secondary() const { return status_secondary_; }
    double progress() const { return progress_; }
    bool options_enabled() const { return options_enabled_; }
    bool server_button_enabled() const { return server_button_enabled_; }
    QString selected_server_text() const { return selected_server_text_; }
    QString footer_text() const { return footer_text_; }
    NewsFeed* news() { return &news_; }
    PreparationQuestions* preparation() { return &preparation_; }
    MetadataWatchdog& watchdog() { return watchdog_; }
    QVariantList links() const { return options_.links; }
    ModStateModel* mods() { return &mods_; }
    bool create_shown() const { return options_.create_torrents; }
    bool create_enabled() const { return create_enabled_; }
    ButtonState button_state() const;
    // The current task, or null.
    const std::shared_ptr<BackgroundTask>& current_task() const { return task_; }

    // The view is laid out: sets up the action button and runs the start-up stages.
    Q_INVOKABLE void start();
    Q_INVOKABLE void restart_checking_mods(bool force_download = false);
    void start_mod_checking(bool force_download);
    // A task runs; with a protocol, that task.
    bool is_task_running() const;
    template <TaskProtocol P>
    bool is_task_running() const {
        return is_task_running() && task_->action_name() == P::action;
    }
    void enable_action_buttons();
    void disable_action_buttons();
    // Decides the button's state after a check or a sync; true when the upgrade check took it.
    bool try_enable_play_button();
    void set_status_label(const QString& main, const nlohmann::json& secondary = nullptr);

    // The player chose a server (a name) or none (null) in the server list.
    void set_selected_server(const nlohmann::json& name);
    // The selected_server button: folds or unfolds the server list.
    Q_INVOKABLE void press_selected_server();

    // The CREATE button: publishes the changed mods.
    Q_INVOKABLE void make_torrent();
    // The administrator's reply to a question (the publishing confirmation).
    Q_INVOKABLE void answer_question(int token, bool yes);
    // A message box that asked for it was dismissed.
    Q_INVOKABLE void acknowledge(int token);
    // Where the launcher finds the game and the programs around it.
    Q_INVOKABLE void show_troubleshooting(bool closable = false);
    // The application is about to stop: asks the running task to end first.
    Q_INVOKABLE void application_stop();

  signals:
    void status_changed();
    void progress_changed();
    void buttons_changed();
    void servers_changed();
    void create_changed();
    // A yes/no question; answer_question(token, yes) replies.
    void question(int token, const QString& text, const QString& title);
    // Chained popups for the view. A message box with a token calls acknowledge(token) when
    // dismissed.
    void message_box(const QString& title, const QString& text, bool markup, int token);
    void error_popup(const QString& message, const QString& details);
    // The preferences' action widgets (mods directory, mods list) may be used or not.
    void preferences_enabled(bool enabled);

  private:
    void setup_action_button();
    void stage_two();
    void on_metadata_progress(const nlohmann::json& data);
    void on_metadata_resolve(const nlohmann::json& data, bool fresh);
    void on_metadata_reject(const nlohmann::json& data);
    void checkmods(const nlohmann::json& document);
    void on_checkmods_resolve(const nlohmann::json& data);
    void on_checkmods_reject(const nlohmann::json& data);
    void select_server_after_check();
    void show_selected_server();
    // The selected server's background, or the default one, in the main window.
    void show_background();
    void install();
    void on_prepare_progress(const nlohmann::json& data, double percentage);
    void start_syncing(bool seed);
    void on_sync_progress(const nlohmann::json& data, double percentage);
    void on_sync_resolve(const nlohmann::json& data);
    void on_sync_reject(const nlohmann::json& data);
    void play();
    void on_make_torrent_resolve(const nlohmann::json& data);
    void set_create_enabled(bool enabled);
    bool self_upgrade_check();
    void self_upgrade();
    std::string launcher_record_executable() const;
    void seeding_upkeep();
    bool watchdog_may_check() const;
    void stop_processing();
    void on_setting_changed(const std::string& key, const nlohmann::json& old_value,
                            const nlohmann::json& new_value);
    // Status line, image and buttons of a rejected task.
    void show_failure(const nlohmann::json& data, bool attention);
    QString with_download_advice(const QString& message, bool retry_offered) const;
    void offer_retry();
    void show_ready_status();
    enum class DownloadEnd { none, cancelled, retry };
    void stop_download(DownloadEnd why);
    bool after_stopped_download();
    void ask_about_stall(const QString& text);
    void follow_the_game(bool arma_running);
    void send_to_preparation(const std::string& command, const nlohmann::json& params);
    void refresh_mods(const nlohmann::json& syncing = nullptr);
    // Gives the preferences' mods list the current mods and enables it.
    void refresh_preferences_mods();
    void set_progress(double value);
    void set_buttons(bool action, bool options);
    bool action_enabled() const { return !action_button_.disabled(); }

    Settings& settings_;
    TaskContext tasks_;
    InstallScreenHooks hooks_;
    InstallScreenOptions options_;
    ModManager mod_manager_;
    DynamicButtonController action_button_;
    StatusImageController status_image_;
    ServerListController server_list_;
    ModListController preferences_mods_;
    std::shared_ptr<BackgroundTask> task_;
    bool syncing_failed_ = false;
    bool launcher_notice_shown_ = false;
    // What the status line says of the game after PLAY.
    enum class GameStatus { none, starting, running };
    GameStatus game_status_ = GameStatus::none;
    // Why the running download was asked to stop, if it was.
    DownloadEnd download_end_ = DownloadEnd::none;
    bool stall_question_open_ = false;
    bool started_ = false;
    QTimer upkeep_timer_;
    QTimer restart_timer_;
    std::optional<bool> restart_force_download_;
    QString status_text_, status_secondary_;
    double progress_ = 0;
    bool options_enabled_ = false;
    bool server_button_enabled_ = false;
    QString selected_server_text_;
    QString footer_text_;
    ModStateModel mods_;
    int next_token_ = 1;
    int plugin_ack_token_ = 0;
    bool create_enabled_ = false;
    PendingAnswers answers_;
    size_t settings_observer_ = 0;
    PreparationQuestions preparation_;
    NewsFeed news_;
    MetadataWatchdog watchdog_;
};

}  // namespace veltmark
