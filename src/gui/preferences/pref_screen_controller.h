#pragma once
// The preferences screen's logic: the mods directory with its refusals, the
// speed limits, the seeding policy, the labelled game and head-tracking
// settings, and the developer's torrent-address exporter. Every change goes
// straight into the settings; the install screen observes them and reacts.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/install_screen/mod_list_controller.h"
#include "gui/preferences/game_option_models.h"

namespace veltmark {

class InstallScreenController;
class Settings;

// A speed input's value: 0 for an empty text, the whole number for one, else
// 0 with a warning logged.
std::int64_t number_input_value(const QString& text);

struct PrefScreenHooks {
    // The player's Arma 3 profile names, offered for the player name.
    std::function<std::vector<std::string>()> player_profiles;
    // A temporary file can be made in the folder.
    std::function<bool(const std::string&)> dir_writable;
};

class PrefScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the preferences screen's controller")
    Q_PROPERTY(QString mods_directory READ mods_directory NOTIFY mods_directory_changed)
    Q_PROPERTY(QString max_download_speed READ max_download_speed NOTIFY speeds_changed)
    Q_PROPERTY(QString max_upload_speed READ max_upload_speed NOTIFY speeds_changed)
    Q_PROPERTY(QString seeding_type READ seeding_type NOTIFY seeding_type_changed)
    // The folder chooser and the mods list may be used (not during an action).
    Q_PROPERTY(
        bool action_widgets_enabled READ action_widgets_enabled NOTIFY action_widgets_changed)
    Q_PROPERTY(ModListController* mods_list READ mods_list CONSTANT)
    Q_PROPERTY(QStringList player_profiles READ player_profiles NOTIFY player_profiles_changed)
    Q_PROPERTY(bool devmode_shown READ devmode_shown CONSTANT)
    // The game's options, by group, as the option table declares them.
    Q_PROPERTY(GameOptionGroupModel* game_option_groups READ game_option_groups CONSTANT)

  public:
    static constexpr const char* NOT_A_DIRECTORY =
        "The selected path does not point to a directory";
    static constexpr const char* NOT_WRITABLE = "Directory {} is not writable";
    static constexpr const char* NOT_A_FILE = "This is not a file: {}";
    static constexpr const char* SERVER_DATA_PENDING =
        "The server data is probably still being fetched. Wait a few seconds and retry.";
    static constexpr const char* EXPORTER_TITLE = "Torrents exporter";
    static constexpr const char* URLS_COPIED =
        "The torrent URLs have been copied to your clipboard. Press Ctrl+V to paste them.";
    static constexpr const char* NO_MODS_FOUND = "No mods meeting the criteria were found.";

    // devmode: the developer options (the torrent exporter) are offered.
    PrefScreenController(Settings& settings, InstallScreenController& install_screen,
                         PrefScreenHooks hooks, bool devmode, QObject* parent = nullptr);
    ~PrefScreenController() override;

    QString mods_directory() const { return mods_directory_; }
    QString max_download_speed() const;
    QString max_upload_speed() const;
    QString seeding_type() const;
    bool action_widgets_enabled() const { return action_widgets_enabled_; }
    ModListController* mods_list();
    QStringList player_profiles() const { return player_profiles_; }
    bool devmode_shown() const { return devmode_; }
    GameOptionGroupModel* game_option_groups() { return &game_option_groups_; }

    // Fills the screen from the settings once it is laid out.
    Q_INVOKABLE void check_childs();
    // Where the folder chooser opens.
    Q_INVOKABLE QString chooser_start() const;
    // A folder chosen for the mods: a text refuses it (the chooser asks
    // again); an empty text means it is stored.
    Q_INVOKABLE QString mods_directory_chosen(const QString& path);
    Q_INVOKABLE void mods_directory_canceled();
    // A speed input lost the focus: its value is stored.
    Q_INVOKABLE void speed_input_unfocused(const QString& key, const QString& text);
    Q_INVOKABLE void set_seeding_type(const QString& type);
    Q_INVOKABLE void request_mods_recheck(bool force_download_new = false);
    Q_INVOKABLE void disable_action_widgets() { set_action_widgets(false); }
    Q_INVOKABLE void enable_action_widgets() { set_action_widgets(true); }

    // The labelled setting widgets. An empty key reads and writes nothing.
    Q_INVOKABLE bool setting_flag(const QString& key) const;
    Q_INVOKABLE QString setting_text(const QString& key) const;
    Q_INVOKABLE void save_flag(const QString& key, bool checked);
    Q_INVOKABLE void save_text(const QString& key, const QString& text);
    // key + "_enabled" first, then the key.
    Q_INVOKABLE void save_flag_and_text(const QString& key, bool checked, const QString& text);
    // A mission file chosen: a text refuses it, an empty text accepts it.
    Q_INVOKABLE QString mission_file_refusal(const QString& path) const;
    // The local path of what a chooser handed over (a path or a file URL).
    Q_INVOKABLE QString local_file(const QString& chosen) const;

    // The box of where TeamSpeak, Arma 3 and Steam were found.
    Q_INVOKABLE void show_troubleshooting();

    // The developer's exporter: "base_server", "server", "base" or "all".
    Q_INVOKABLE void show_torrents(const QString& option);

  signals:
    void mods_directory_changed();
    void speeds_changed();
    void seeding_type_changed();
    void action_widgets_changed();
    void player_profiles_changed();
    // An error popup; a non-empty title, width and height replace the defaults.
    void error_popup(const QString& title, const QString& message, const QString& details,
                     int width, int height);

  private:
    void set_action_widgets(bool enabled);
    void show_mods_directory();

    Settings& settings_;
    InstallScreenController& install_screen_;
    PrefScreenHooks hooks_;
    bool devmode_;
    QString mods_directory_;
    bool action_widgets_enabled_ = true;
    QStringList player_profiles_;
    std::size_t settings_observer_ = 0;
    GameOptionGroupModel game_option_groups_;
};

}  // namespace veltmark
