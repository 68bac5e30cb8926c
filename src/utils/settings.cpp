#include "utils/settings.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <map>
#include <system_error>

#include "config/launcher_configuration.h"
#include "json/json_reader.h"
#include "platform/data_protection.h"
#include "utils/data/log_text.h"
#include "utils/protected_text.h"

namespace veltmark {

namespace {

using nlohmann::json;

std::vector<Field> settings_fields() {
    std::vector<Field> fields = {
        {"use_exception_popup", false, false},
        {"update", false, false},
        {"automatic_download", false, false},
        {"automatic_seed", false, false},
        {"basedir_change_notice", 0},
        {"launcher_basedir", nullptr},
        {"launcher_moddir", nullptr},
        {"mod_data_cache", nullptr},
        {"max_upload_speed", 0},
        {"max_download_speed", 0},
        {"seeding_type", "while_not_playing"},
        {"selected_server", false},
        {"run_trackir", true},
        {"run_opentrack", true},
        {"run_facetracknoir", true},
        {"selected_optional_mods", json::array()},
        {"last_custom_background", nullptr},
        {"auth_login", ""},
        {"auth_password", ""},
        {"arma_noPause", true},
        {"arma_exThreads", "0"},
    };
    for (const char* name : {"arma_win32", "arma_win64", "arma_showScriptErrors", "arma_window",
                             "arma_checkSignatures", "arma_filePatching", "arma_noSound",
                             "arma_hugePages", "arma_name_enabled", "arma_unit_enabled",
                             "arma_mission_file_enabled", "arma_exThreads_enabled"})
        fields.push_back({name, false});
    for (const char* name :
         {"arma_name", "arma_unit", "arma_mission_file", "arma_additionalParameters"})
        fields.push_back({name, ""});
    return fields;
}

// The type each field's value must have; a value of another type found in the
// file is replaced by the default.
using TypeCheck = bool (*)(const json&);

bool is_boolean(const json& v) {
    return v.is_boolean();
}
bool is_whole_number(const json& v) {
    return v.is_number_integer();
}
bool is_number(const json& v) {
    return v.is_number();
}
bool is_text(const json& v) {
    return v.is_string();
}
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
bool is_seeding_policy(const json& v) {
    return v == "never" || v == "while_not_playing" || v == "always";
}
bool is_text_list(const json& v) {
    if (!v.is_array()) return false;
    for (const auto& item : v)
        if (!item.is_string()) return false;
    return true;
}

TypeCheck type_of(const std::string& key) {
    static const std::map<std::string, TypeCheck> checks = [] {
        std::map<std::string, TypeCheck> c = {
            {"update", is_text_or_false},
            {"basedir_change_notice", is_number},
            {"launcher_basedir", is_text_or_null},
            {"launcher_moddir", is_text_or_null},
            {"mod_data_cache", is_object_or_null},
            {"max_upload_speed", is_whole_number},
            {"max_download_speed", is_whole_number},
            {"seeding_type", is_seeding_policy},
            {"selected_server", is_server_choice},
            {"selected_optional_mods", is_text_list},
            {"last_custom_background", is_text_or_null},
        };
        // Every other field of a text default holds text, of a boolean default a boolean.
        for (const Field& f : settings_fields()) {
            if (c.count(f.name)) continue;
            if (f.default_value.is_boolean()) c[f.name] = is_boolean;
            if (f.default_value.is_string()) c[f.name] = is_text;
        }
        return c;
    }();
    auto it = checks.find(key);
    return it == checks.end() ? nullptr : it->second;
}

bool is_unset(const json& value) {
    return value.is_null() || (value.is_string() && value.get<std::string>().empty());
}

bool is_secret(const json& value) {
    return !is_unset(value);
}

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
    if (key == "auth_password") return is_secret(value) ? json(PASSWORD_MASK) : value;
    if (key == "mod_data_cache") return mask_passwords(value);
    return value;
}

json mask_settings_data(const json& data) {
    json masked = data;
    for (const char* key : {"auth_password", "mod_data_cache"})
        if (auto it = masked.find(key); it != masked.end()) *it = mask_setting(key, *it);
    return masked;
}

Settings::Settings(const LauncherFolders& folders, ArmaFolderFinder find_arma)
    : Model(settings_fields()),
      folders_(folders),
      store_(folders.settings_file()),
      find_arma_(std::move(find_arma)) {
    add_read_rule("launcher_basedir", [this](const json& stored) -> json {
        return is_unset(stored) ? json(launcher_default_basedir()) : stored;
    });
    add_read_rule("launcher_moddir", [this](const json& stored) { return read_moddir(stored); });
    add_write_rule("launcher_basedir",
                   [this](const json& v) { return write_directory("launcher_basedir", v); });
    add_write_rule("launcher_moddir",
                   [this](const json& v) { return write_directory("launcher_moddir", v); });
    load_file();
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
        if (std::filesystem::is_regular_file(store_.path(), ec)) keep_broken_file();
        return;
    }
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
        const TypeCheck check = type_of(f.name);
        if (!check || check(*it)) continue;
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
    if (!options_.update && !options_.launcher_basedir) return;
    suspend_autosave();
    try {
        if (options_.update) set("update", *options_.update);
        if (options_.launcher_basedir) set("launcher_basedir", *options_.launcher_basedir);
    } catch (...) {
        resume_autosave();
        throw;
    }
    resume_autosave();
    spdlog::info("Settings: loaded args: {}", log_text(for_log(data())));
}

void Settings::set_arma_folder_finder(ArmaFolderFinder find_arma) {
    find_arma_ = std::move(find_arma);
}

json Settings::read_moddir(const json& stored) const {
    if (!is_unset(stored)) return stored;
    if (!arma_folder_ && find_arma_) arma_folder_ = find_arma_();
    if (arma_folder_) return join_path(*arma_folder_, launcher_config().default_mods_dir);
    return join_path(get("launcher_basedir").get<std::string>(), "mods");
}

json Settings::write_directory(const std::string& key, const json& value) {
    // No path: the read rule derives the default again.
    if (is_unset(value)) return value;
    const std::string path = value.get<std::string>();
    const bool basedir = key == "launcher_basedir";
    if (basedir) {
        spdlog::info("Settings: Ensuring basedir exists - {}", path);
    } else {
        spdlog::info("Settings: Ensuring mod dir exists - {}", path);
    }
    try {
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
    if (key != "auth_password" || !value.is_string() || value.get<std::string>().empty())
        return value;
    try {
        return protect_text(value.get<std::string>(), folders_.key_file);
    } catch (const platform::DataProtectionError& e) {
        // Never fall back to the clear text.
        spdlog::error("Settings: auth_password could not be protected and is not saved: {}",
                      e.what());
        return "";
    }
}

json Settings::from_persisted(const std::string& key, const json& value) const {
    if (key != "auth_password" || !value.is_string() ||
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
    if (key != "auth_password")
        spdlog::debug("Settings: settings changed. New value for key \"{}\" is: {}", key,
                      log_text(mask_setting(key, new_value)));
    if (!autosave_) return;
    spdlog::info("Settings: saving config to: {}", store_.path());
    store_.save(*this);
}

}  // namespace veltmark
