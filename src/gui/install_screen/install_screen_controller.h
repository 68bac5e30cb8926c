#pragma once
// The install screen's logic: the start-up stages, the metadata download, the
// check, the preparation, the sync and the seeding kept by policy, restarts,
// Play and the application's stop. The status line, the news, the metadata
// watchdog, the preparation's questions, the mod list, the self-upgrade's
// offer and the publishing are objects of their own.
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

#include "gui/install_screen/action_buttons.h"
#include "gui/install_screen/download_controller.h"
#include "gui/install_screen/game_watch.h"
#include "gui/install_screen/metadata_watchdog.h"
#include "gui/install_screen/mod_list_controller.h"
#include "gui/install_screen/mod_state_model.h"
#include "gui/install_screen/news_feed.h"
#include "gui/install_screen/preparation_questions.h"
#include "gui/install_screen/publishing_controller.h"
#include "gui/install_screen/self_upgrade_offer.h"
#include "gui/install_screen/server_choice.h"
#include "gui/install_screen/status_line.h"
#include "gui/install_screen/task_slot.h"
#include "gui/mod_manager.h"
#include "gui/pending_answers.h"
#include "gui/server_list/server_list_controller.h"
#include "gui/typed_task.h"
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
    // The self-upgrade's hand-over to the updater.
    SelfUpgradeHooks upgrade;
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
    Q_PROPERTY(StatusLine* status READ status CONSTANT)
    Q_PROPERTY(ServerListController* server_list READ server_list CONSTANT)
    // The preferences' mods list: the base mods and the selected server's.
    Q_PROPERTY(ModListController* preferences_mods READ preferences_mods CONSTANT)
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
    Q_PROPERTY(PublishingController* publishing READ publishing CONSTANT)

  public:
    using ButtonState = ActionButtons::State;

    InstallScreenController(Settings& settings, TaskContext tasks, InstallScreenHooks hooks,
                            InstallScreenOptions options, QObject* parent = nullptr);
    ~InstallScreenController() override;

    ModManager& mod_manager() { return mod_manager_; }
    DynamicButtonController* action_button() { return buttons_.button(); }
    StatusLine* status() { return &status_; }
    ServerListController* server_list() { return &server_list_; }
    ModListController* preferences_mods() { return &preferences_mods_; }
    bool options_enabled() const { return buttons_.options_enabled(); }
    bool server_button_enabled() const { return buttons_.server_button_enabled(); }
    QString selected_server_text() const { return server_choice_.text(); }
    QString footer_text() const { return footer_text_; }
    NewsFeed* news() { return &news_; }
    PreparationQuestions* preparation() { return &preparation_; }
    MetadataWatchdog& watchdog() { return watchdog_; }
    QVariantList links() const { return options_.links; }
    ModStateModel* mods() { return &mods_; }
    PublishingController* publishing() { return &publishing_; }
    ButtonState button_state() const { return buttons_.state(); }
    // The current task, or null.
    const std::shared_ptr<BackgroundTask>& current_task() const { return task_.task(); }

    // The view is laid out: sets up the action button and runs the start-up stages.
    Q_INVOKABLE void start();
    Q_INVOKABLE void restart_checking_mods(bool force_download = false);
    void start_mod_checking(bool force_download);
    // A task runs; with a protocol, that task.
    bool is_task_running() const { return task_.running(); }
    template <TaskProtocol P>
    bool is_task_running() const {
        return task_.running<P>();
    }
    void enable_action_buttons() { buttons_.enable(); }
    void disable_action_buttons() { buttons_.disable(); }
    // Decides the button's state after a check or a sync; true when the upgrade check took it.
    bool try_enable_play_button();

    // The player chose a server (a name) or none (null) in the server list.
    void set_selected_server(const nlohmann::json& name);
    // The selected_server button: folds or unfolds the server list.
    Q_INVOKABLE void press_selected_server();

    // The player's reply to a question (a stalled download, the publishing confirmation).
    Q_INVOKABLE void answer_question(int token, bool yes);
    // A message box that asked for it was dismissed.
    Q_INVOKABLE void acknowledge(int token) { download_.acknowledge(token); }
    // Where the launcher finds the game and the programs around it.
    Q_INVOKABLE void show_troubleshooting(bool closable = false);
    // The application is about to stop: asks the running task to end first.
    Q_INVOKABLE void application_stop();

  signals:
    void buttons_changed();
    void servers_changed();
    // A yes/no question; answer_question(token, yes) replies.
    void question(int token, const QString& text, const QString& title);
    // Chained popups for the view. A message box with a token calls acknowledge(token) when
    // dismissed.
    void message_box(const QString& title, const QString& text, bool markup, int token);
    void error_popup(const QString& message, const QString& details);
    // The preferences' action widgets (mods directory, mods list) may be used or not.
    void preferences_enabled(bool enabled);

  private:
    void connect_parts();
    void stage_two();
    void show_task_text(const std::string& text);
    void on_metadata_resolve(const nlohmann::json& document, bool fresh);
    void on_metadata_reject(const TaskFailure& failure);
    void checkmods(const nlohmann::json& document);
    void on_checkmods_resolve(const CheckResult& result);
    void start_automatically();
    void on_checkmods_reject(const TaskFailure& failure);
    void offer_retry();
    void on_buttons_usable(bool usable);
    void on_download_failed(const QString& message, const QString& details);
    void play();
    bool self_upgrade_check();
    void self_upgrade();
    bool game_may_run() const;
    void seeding_upkeep();
    void keep_seeding_policy(bool game_running);
    bool watchdog_may_check() const;
    void stop_processing();
    void on_setting_changed(const std::string& key, const nlohmann::json& old_value,
                            const nlohmann::json& new_value);
    void refresh_mods(const nlohmann::json& syncing = nullptr);
    // Gives the preferences' mods list the current mods and enables it.
    void refresh_preferences_mods();

    Settings& settings_;
    TaskContext tasks_;
    InstallScreenHooks hooks_;
    InstallScreenOptions options_;
    ModManager mod_manager_;
    ServerListController server_list_;
    ServerChoice server_choice_;
    ActionButtons buttons_;
    ModListController preferences_mods_;
    TaskSlot task_;
    StatusLine status_;
    GameWatch game_;
    bool syncing_failed_ = false;
    bool launcher_notice_shown_ = false;
    bool started_ = false;
    QTimer upkeep_timer_;
    QTimer restart_timer_;
    std::optional<bool> restart_force_download_;
    QString footer_text_;
    ModStateModel mods_;
    PendingAnswers answers_;
    size_t settings_observer_ = 0;
    PreparationQuestions preparation_;
    DownloadController download_;
    NewsFeed news_;
    MetadataWatchdog watchdog_;
    PublishingController publishing_;
    SelfUpgradeOffer upgrade_;
};

}  // namespace veltmark
