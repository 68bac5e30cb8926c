#pragma once
// Everything the player may change and everything the launcher remembers
// between runs, persisted in "config.json" in the launcher directory.
//
// Built once at start from the file and the launcher's command line; read and
// written on the UI thread only. Throws SettingDirectoryError from set() when
// a directory setting's folder cannot be created. Every effective change is saved at once while
// autosave is on, after the observers have run.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "utils/command_line.h"
#include "utils/data/json_store.h"
#include "utils/data/model.h"
#include "utils/data/setting_key.h"
#include "utils/message_box_error.h"
#include "utils/paths.h"

namespace veltmark {

namespace setting {
// Not kept: the crash popup instead of the plain box, for this run.
inline constexpr SettingKey<bool> use_exception_popup{"use_exception_popup"};
// Not kept: the update the command line asked for (a version text), or false.
inline constexpr SettingKey<nlohmann::json> update{"update"};
inline constexpr SettingKey<bool> automatic_download{"automatic_download"};
inline constexpr SettingKey<bool> automatic_seed{"automatic_seed"};
inline constexpr SettingKey<nlohmann::json> basedir_change_notice{"basedir_change_notice"};
inline constexpr SettingKey<std::string> launcher_basedir{"launcher_basedir"};
// Reads as the folder in use: unset, the game's mods folder or the launcher's.
inline constexpr SettingKey<std::string> mods_directory{"launcher_moddir"};
// The master's last metadata.
inline constexpr SettingKey<nlohmann::json> mod_data_cache{"mod_data_cache"};
// A server's name, or false/null for none.
inline constexpr SettingKey<nlohmann::json> selected_server{"selected_server"};
inline constexpr SettingKey<std::vector<std::string>> selected_optional_mods{
    "selected_optional_mods"};
inline constexpr SettingKey<nlohmann::json> last_custom_background{"last_custom_background"};
inline constexpr SettingKey<std::string> auth_login{"auth_login"};
// Sealed in the file; clear in memory.
inline constexpr SettingKey<std::string> auth_password{"auth_password"};
}  // namespace setting

// The directory of launcher_basedir or launcher_moddir could not be created;
// the setting kept its value. Shown in the critical message box.
class SettingDirectoryError : public MessageBoxError {
  public:
    using MessageBoxError::MessageBoxError;
};

// Where the settings file's last unusable content is kept (beside it).
inline constexpr const char* BROKEN_SETTINGS_SUFFIX = ".broken";

// What log lines show instead of a password.
inline constexpr const char* PASSWORD_MASK = "********";

// A setting's value as log lines may show it: auth_password masked, and in
// mod_data_cache every "password" value masked.
nlohmann::json mask_setting(const std::string& key, const nlohmann::json& value);
// The same for a whole data object.
nlohmann::json mask_settings_data(const nlohmann::json& data);

class Settings : public Model {
  public:
    // The Arma 3 installation folder, or nothing when it cannot be found.
    using ArmaFolderFinder = std::function<std::optional<std::string>()>;

    // The launcher's own fields and the layers' (game options, synchronisation)
    // with their defaults, then the settings file of the folders. A file that cannot be
    // read or parsed leaves the defaults; values of the wrong type are logged
    // and replaced by their defaults, and the file is then rewritten. An
    // unusable file is first copied beside itself (BROKEN_SETTINGS_SUFFIX).
    // An unset launcher_moddir reads as default_mods_dir (the configuration's)
    // in the folder find_arma finds.
    explicit Settings(const LauncherFolders& folders, std::vector<Field> layer_fields = {},
                      ArmaFolderFinder find_arma = {}, std::string default_mods_dir = {});

    // The command line's options, set with autosave suspended: the write rules
    // run and change events fire, but nothing is saved. Throws
    // SettingDirectoryError when the -d directory cannot be created (the
    // other options are applied, autosave is on again).
    void apply_options(const LauncherOptions& options);

    // The launcher directory of the folders: what an unset launcher_basedir reads as.
    const std::string& launcher_default_basedir() const { return folders_.launcher_directory; }
    // "config.json" in the launcher directory; it does not follow launcher_basedir.
    std::string settings_file() const { return folders_.settings_file(); }

    void suspend_autosave() { autosave_ = false; }
    void resume_autosave() { autosave_ = true; }
    bool autosave() const { return autosave_; }

    // The finder is asked on reads of an unset launcher_moddir until it has found the folder.
    void set_arma_folder_finder(ArmaFolderFinder find_arma, std::string default_mods_dir);

    const LauncherOptions& options() const { return options_; }
    const JsonStore& store() const { return store_; }

    std::string model_name() const override { return "Settings"; }
    nlohmann::json to_persisted(const std::string& key, const nlohmann::json& value) const override;
    nlohmann::json from_persisted(const std::string& key,
                                  const nlohmann::json& value) const override;
    nlohmann::json for_log(const nlohmann::json& data) const override;

  protected:
    void on_change(const std::string& key, const nlohmann::json& old_value,
                   const nlohmann::json& new_value) override;

  private:
    nlohmann::json read_moddir(const nlohmann::json& stored) const;
    nlohmann::json write_directory(const std::string& key, const nlohmann::json& value);
    void load_file();
    // Replaces values of the wrong type by their defaults; true when one was.
    bool drop_wrong_types();
    void keep_broken_file() const;

    LauncherFolders folders_;
    JsonStore store_;
    ArmaFolderFinder find_arma_;
    std::string default_mods_dir_;
    mutable std::optional<std::string> arma_folder_;
    LauncherOptions options_;
    bool autosave_ = true;
};

}  // namespace veltmark
