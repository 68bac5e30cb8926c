/*
 * Keeps the launcher's settings in config.json through a JsonStore, on top of a Model that holds
 * the fields, defaults, type checks and read/write rules. The constructor registers rules that
 * derive default directories and create folders on write. It then loads the file and swaps values
 * of the wrong type for their defaults, keeping a .broken copy and rewriting the file.
 * auth_password is sealed on its way to disk and unsealed when it comes back, and log output is
 * masked. Each change reaching on_change is saved at once unless autosave is suspended, as
 * apply_options does.
 */
#include "utils/settings.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>

#include "json/json_reader.h"
#include "platform/data_protection.h"
#include "utils/data/log_text.h"
#include "utils/data/setting_value.h"
#include "utils/protected_text.h"

namespace veltmark {

namespace {

using nlohmann::json;

// Type checks for the fields; for example, is_server_choice accepts a name, null or false, but
// rejects true or a number.
bool is_text_or_null(const json& v) {
    return v.is_string() || v.is_null();
}
bool is_object_or_null(const json& v) {
    return v.is_object() || v.is_null();
}
bool is_text_or_false(const json& v) {
    return v.is_string() || v == false;
}
bool is_server_choice(const json& v) {
    return v.is_string() || v.is_null() || v == false;
}
bool is_number(const json& v) {
    return v.is_number();
}
bool is_text_list(const json& v) {
    // An empty array passes.
    if (!v.is_array()) return false;
    for (const auto& item : v)
        if (!item.is_string()) return false;
    return true;
}

// The launcher's own settings, then those the layers above declare.
std::vector<Field> settings_fields(std::vector<Field> layer_fields) {
    using namespace setting;
    std::vector<Field> fields = {
        {std::string(use_exception_popup), false, false, is_boolean_value},
        {std::string(update), false, false, is_text_or_false},
        {std::string(automatic_download), false, false, is_boolean_value},
        {std::string(automatic_seed), false, false, is_boolean_value},
        {std::string(basedir_change_notice), 0, true, is_number},
        {std::string(launcher_basedir), nullptr, true, is_text_or_null},
        {std::string(mods_directory), nullptr, true, is_text_or_null},
        {std::string(mod_data_cache), nullptr, true, is_object_or_null},
        {std::string(selected_server), false, true, is_server_choice},
        {std::string(selected_optional_mods), json::array(), true, is_text_list},
        {std::string(last_custom_background), nullptr, true, is_text_or_null},
        {std::string(auth_login), "", true, is_text_value},
        {std::string(auth_password), "", true, is_text_value},
    };
    // Layer fields come after the launcher's own, which is the order drop_wrong_types checks them
    // in.
    for (Field& f : layer_fields) fields.push_back(std::move(f));
    return fields;
}

bool is_unset(const json& value) {
    // Both null and "" count as unset: an empty stored directory reads as its derived default, and
    // an empty password is left unmasked.
    return value.is_null() || (value.is_string() && value.get<std::string>().empty());
}

bool is_secret(const json& value) {
    return !is_unset(value);
}

// Walks objects and arrays at any depth and masks only set values under the exact key "password":
// {"s":[{"password":"x"}]} masks "x", while {"password":""} stays as it is.
json mask_passwords(json value) {
    if (value.is_object()) {
        for (auto& [key, item] : value.items()) {
            if (key == "password" && is_secret(item)) {
                item = PASSWORD_MASK;
            } else {
                item = mask_passwords(std::move(item));
            }
        }
    } else if (value.is_array()) {
        for (auto& item : value) item = mask_passwords(std::move(item));
    }
    return value;
}

std::string join_path(const std::string& base, const std::string& name) {
    return (std::filesystem::path(base) / name).string();
}

}  // namespace

json mask_setting(const std::string& key, const json& value) {
    if (key == setting::auth_password) return is_secret(value) ? json(PASSWORD_MASK) : value;
    if (key == setting::mod_data_cache) return mask_passwords(value);
    return value;
}

json mask_settings_data(const json& data) {
    // Works on a copy and touches only the two keys that can hold passwords; a key that is absent
    // is not added.
    json masked = data;
    for (const std::string& key :
         {std::string(setting::auth_password), std::string(setting::mod_data_cache)})
        if (auto it = masked.find(key); it != masked.end()) *it = mask_setting(key, *it);
    return masked;
}

Settings::Settings(const LauncherFolders& folders, std::vector<Field> layer_fields,
                   ArmaFolderFinder find_arma, std::string default_mods_dir)
    : Model(settings_fields(std::move(layer_fields))),
      folders_(folders),
      store_(folders.settings_file()),
      find_arma_(std::move(find_arma)),
      default_mods_dir_(std::move(default_mods_dir)) {
    // The read rules are registered before load_file; an unset launcher_basedir reads as the
    // launcher directory, while an explicit path stays as stored.
    add_read_rule(setting::launcher_basedir, [this](const json& stored) -> json {
        return is_unset(stored) ? json(launcher_default_basedir()) : stored;
    });
    add_read_rule(setting::mods_directory,
                  [this](const json& stored) { return read_moddir(stored); });
    add_write_rule(setting::launcher_basedir,
                   [this](const json& v) { return write_directory(setting::launcher_basedir, v); });
    add_write_rule(setting::mods_directory,
                   [this](const json& v) { return write_directory(setting::mods_directory, v); });
    load_file();
    // The log line goes through for_log, so auth_password and cached passwords appear masked.
    spdlog::info("Settings: loaded args: {}", log_text(for_log(data())));
}

void Settings::load_file() {
    try {
        store_.load(*this, true);
    } catch (const JsonReadError& e) {
        spdlog::warn("Settings: Launcher config could not be loaded");
        spdlog::debug("Settings: {}: {}", store_.path(), e.what());
        keep_broken_file();
        return;
    } catch (const std::exception& e) {
        spdlog::warn("Settings: Launcher config could not be loaded");
        spdlog::debug("Settings: {}", e.what());
        std::error_code ec;
        // For other failures a copy is kept only if a regular file exists, so a missing
        // config.json produces no .broken file.
        if (std::filesystem::is_regular_file(store_.path(), ec)) keep_broken_file();
        return;
    }
    // The file is copied and rewritten only when a value was replaced.
    if (!drop_wrong_types()) return;
    keep_broken_file();
    try {
        spdlog::info("Settings: saving config to: {}", store_.path());
        store_.save(*this);
    } catch (const std::exception& e) {
        spdlog::error("Settings: Could not rewrite {}: {}", store_.path(), e.what());
    }
}

bool Settings::drop_wrong_types() {
    bool dropped = false;
    for (const Field& f : fields()) {
        auto it = data().find(f.name);
        if (it == data().end()) continue;
        if (!f.accepts || f.accepts(*it)) continue;
        // The value is masked before it is cut to 80 characters plus "...", so a password never
        // reaches the warning.
        std::string shown = log_text(mask_setting(f.name, *it));
        if (shown.size() > 80) shown = shown.substr(0, 80) + "...";
        spdlog::warn("Settings: {} in {} has a value of the wrong type ({}); using its default {}",
                     f.name, store_.path(), shown, log_text(f.default_value));
        merge_data({{f.name, f.default_value}});
        dropped = true;
    }
    return dropped;
}

void Settings::keep_broken_file() const {
    // overwrite_existing keeps only the latest unusable content; a copy failure is logged, not
    // thrown, so loading carries on.
    const std::string copy = store_.path() + BROKEN_SETTINGS_SUFFIX;
    std::error_code ec;
    std::filesystem::copy_file(store_.path(), copy,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        spdlog::error("Settings: Could not keep a copy of {}: {}", store_.path(), ec.message());
    } else {
        spdlog::warn("Settings: The unusable settings file is kept as {}", copy);
    }
}

void Settings::apply_options(const LauncherOptions& options) {
    options_ = options;
    // options_ is stored even when neither option is given; the early return skips the suspend and
    // resume.
    if (!options_.update && !options_.launcher_basedir) return;
    suspend_autosave();
    try {
        if (options_.update) set(setting::update, *options_.update);
        if (options_.launcher_basedir) set(setting::launcher_basedir, *options_.launcher_basedir);
    } catch (...) {
        resume_autosave();
        throw;
    }
    resume_autosave();
    spdlog::info("Settings: loaded args: {}", log_text(for_log(data())));
}

void Settings::set_arma_folder_finder(ArmaFolderFinder find_arma, std::string default_mods_dir) {
    find_arma_ = std::move(find_arma);
    default_mods_dir_ = std::move(default_mods_dir);
}

json Settings::read_moddir(const json& stored) const {
    if (!is_unset(stored)) return stored;
    // The finder is asked only while nothing has been found; a found folder is cached in the
    // mutable member for the object's lifetime. With default_mods_dir "Mods" the result is
    // "<arma>/Mods".
    if (!arma_folder_ && find_arma_) arma_folder_ = find_arma_();
    if (arma_folder_) return join_path(*arma_folder_, default_mods_dir_);
    // With no game folder, the result is "mods" under the current launcher_basedir value, for
    // example "<launcher directory>/mods" while that setting is unset.
    return join_path(get(setting::launcher_basedir).get<std::string>(), "mods");
}

json Settings::write_directory(const std::string& key, const json& value) {
    // No path: the read rule derives the default again.
    if (is_unset(value)) return value;
    const std::string path = value.get<std::string>();
    const bool basedir = key == setting::launcher_basedir;
    if (basedir) {
        spdlog::info("Settings: Ensuring basedir exists - {}", path);
    } else {
        spdlog::info("Settings: Ensuring mod dir exists - {}", path);
    }
    try {
        // Any failure to create the folder becomes a SettingDirectoryError naming the path and the
        // setting's current value.
        mkdir_p(path);
    } catch (const std::exception&) {
        const std::string current = log_text(get(key));
        if (basedir)
            throw SettingDirectoryError(
                "Error while setting launcher directory",
                "Could not create directory " + path + "\n Setting will stay on " + current);
        throw SettingDirectoryError(
            "Error while setting mod directory",
            "Could not create directory " + path + "\nFalling back to " + current);
    }
    return value;
}

json Settings::to_persisted(const std::string& key, const json& value) const {
    // Only a non-empty text auth_password is sealed; other keys and an empty password pass through
    // unchanged.
    if (key != setting::auth_password || !value.is_string() || value.get<std::string>().empty())
        return value;
    try {
        return protect_text(value.get<std::string>(), folders_.key_file);
    } catch (const platform::DataProtectionError& e) {
        // Never fall back to the clear text.
        spdlog::error("Settings: auth_password could not be protected and is not saved: {}",
                      e.what());
        // On a sealing failure an empty password is persisted instead.
        return "";
    }
}

json Settings::from_persisted(const std::string& key, const json& value) const {
    // Only prefixed text is unsealed; an unprefixed password read from the file is returned as it
    // is.
    if (key != setting::auth_password || !value.is_string() ||
        !is_protected_text(value.get<std::string>()))
        return value;
    try {
        return unprotect_text(value.get<std::string>(), folders_.key_file);
    } catch (const platform::DataProtectionError& e) {
        spdlog::warn(
            "Settings: auth_password could not be unprotected, using an empty password: {}",
            e.what());
        return "";
    }
}

json Settings::for_log(const json& data) const {
    return mask_settings_data(data);
}

void Settings::on_change(const std::string& key, const json& old_value, const json& new_value) {
    // Password changes are left out of the debug log altogether, not even masked.
    if (key != setting::auth_password)
        spdlog::debug("Settings: settings changed. New value for key \"{}\" is: {}", key,
                      log_text(mask_setting(key, new_value)));
    // A suspended autosave skips only the save; the logging above still happens.
    if (!autosave_) return;
    spdlog::info("Settings: saving config to: {}", store_.path());
    store_.save(*this);
}

}  // namespace veltmark
