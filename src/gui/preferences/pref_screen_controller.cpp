/*
 * Backs the preferences screen: it reads values from Settings for display, checks and writes what
 * the player enters, and forwards mod checks and the troubleshooting view to the install screen
 * controller. A Settings observer bound in the constructor and unbound in the destructor refreshes
 * the shown values, so a change made anywhere reaches the screen. check_childs pushes every value
 * once when the screen is built. Methods that check a choice return an empty text on success and a
 * message to show otherwise.
 */
#include "gui/preferences/pref_screen_controller.h"

#include <spdlog/spdlog.h>

#include <QUrl>
#include <charconv>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "gui/install_screen/install_screen_controller.h"
#include "gui/qt_text.h"
#include "sync/sync_settings.h"
#include "utils/data/setting_value.h"
#include "utils/paths.h"
#include "utils/settings.h"

namespace veltmark {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A chooser hands over a path or a file URL.
std::string local_path(const QString& chosen) {
    const QUrl url(chosen);
    return (url.isLocalFile() ? url.toLocalFile() : chosen).toStdString();
}

QString speed_text(const json& value) {
    // A speed that is not stored as an integer shows as 0.
    return value.is_number_integer() ? QString::number(value.get<std::int64_t>())
                                     : QStringLiteral("0");
}

}  // namespace

std::int64_t number_input_value(const QString& text) {
    if (text.isEmpty()) return 0;
    const std::string digits = text.toStdString();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be digits. "12a" stops early, "-5" parses but is negative, and a number
    // beyond the int64 range reports out of range; each of these gives 0 with a warning. An empty
    // text gives 0 with no warning.
    if (error != std::errc() || end != digits.data() + digits.size() || value < 0) {
        spdlog::warn("NumberImput: Could not convert text input. Returning 0");
        return 0;
    }
    return value;
}

PrefScreenController::PrefScreenController(Settings& settings,
                                           InstallScreenController& install_screen,
                                           PrefScreenHooks hooks, bool devmode, QObject* parent)
    : QObject(parent),
      settings_(settings),
      install_screen_(install_screen),
      hooks_(std::move(hooks)),
      devmode_(devmode) {
    spdlog::info("PrefScreen: init controller");
    // The install screen turns the action widgets on and off through this connection.
    connect(&install_screen_, &InstallScreenController::preferences_enabled, this,
            &PrefScreenController::set_action_widgets);
    // The setting may refuse or change a value (or something else may set it):
    // the screen shows what is stored.
    settings_observer_ =
        settings_.bind_on_change([this](const std::string& key, const json&, const json&) {
            if (key == setting::mods_directory) show_mods_directory();
            if (key == setting::max_download_speed || key == setting::max_upload_speed)
                emit speeds_changed();
            if (key == setting::seeding_type) emit seeding_type_changed();
        });
}

PrefScreenController::~PrefScreenController() {
    // Unbinding stops the observer, which captures this, from running after the controller is
    // gone.
    settings_.unbind_on_change(settings_observer_);
}

QString PrefScreenController::max_download_speed() const {
    return speed_text(settings_.get(setting::max_download_speed));
}

QString PrefScreenController::max_upload_speed() const {
    return speed_text(settings_.get(setting::max_upload_speed));
}

QString PrefScreenController::seeding_type() const {
    const json type = settings_.get(setting::seeding_type);
    return type.is_string() ? qs(type.get<std::string>()) : QString();
}

ModListController* PrefScreenController::mods_list() {
    return install_screen_.preferences_mods();
}

void PrefScreenController::check_childs() {
    show_mods_directory();
    emit speeds_changed();
    spdlog::debug("PrefScreen: got radio buttons: {}",
                  "sbox_while_not_playing, sbox_never, sbox_always");
    emit seeding_type_changed();
    if (hooks_.player_profiles) {
        // The list is rebuilt from scratch. If the hook throws, the names read before that stay,
        // and the change signal is still emitted.
        player_profiles_.clear();
        try {
            for (const std::string& name : hooks_.player_profiles()) player_profiles_ << qs(name);
        } catch (const std::exception& e) {
            spdlog::warn("PrefScreen: no player profiles: {}", e.what());
        }
        emit player_profiles_changed();
    }
}

void PrefScreenController::show_mods_directory() {
    const json dir = settings_.get(setting::mods_directory);
    const QString text = dir.is_string() ? qs(dir.get<std::string>()) : QString();
    // Emits only on a real change, so a value refreshed both by the observer and directly is
    // announced once.
    if (text == mods_directory_) return;
    mods_directory_ = text;
    emit mods_directory_changed();
}

QString PrefScreenController::chooser_start() const {
    return mods_directory_;
}

QString PrefScreenController::mods_directory_chosen(const QString& chosen) {
    const std::string path = local_path(chosen);
    std::error_code error;
    // The error_code form reports a missing or unreadable path as not a directory instead of
    // throwing.
    if (!fs::is_directory(path, error)) {
        spdlog::error("PrefScreen: path is not a dir: {}", path);
        return QString::fromUtf8(NOT_A_DIRECTORY);
    }
    const bool writable = hooks_.dir_writable ? hooks_.dir_writable(path) : is_dir_writable(path);
    if (!writable) {
        spdlog::error("PrefScreen: Directory {} is not writable", path);
        return QString::fromUtf8(NOT_WRITABLE).replace(QStringLiteral("{}"), qs(path));
    }
    // Stored absolute and normalised: with a working folder of /home/p, the path mods/../games
    // becomes /home/p/games.
    const std::string absolute = fs::absolute(path, error).lexically_normal().string();
    spdlog::info("PrefScreen: Got filechooser ok event: {}", absolute);
    try {
        settings_.set(setting::mods_directory, absolute);
    } catch (const SettingDirectoryError& e) {
        // The setting kept its old value; the chooser shows why and asks again.
        show_mods_directory();
        return QString::fromUtf8(e.what());
    }
    show_mods_directory();
    return {};
}

void PrefScreenController::mods_directory_canceled() {
    spdlog::info("PrefScreen: filechooser canceled");
}

void PrefScreenController::speed_input_unfocused(const QString& key, const QString& text) {
    const std::string name = key.toStdString();
    // Only the two speed keys are written; any other key is ignored.
    if (name != setting::max_download_speed && name != setting::max_upload_speed) return;
    spdlog::debug("{}_input unfocused", name);
    settings_.set(name, number_input_value(text));
    // An input whose text was not a number shows what was stored.
    emit speeds_changed();
}

void PrefScreenController::set_seeding_type(const QString& type) {
    // Any other value is ignored; the observer updates the screen once the setting changes.
    if (type != "while_not_playing" && type != "never" && type != "always") return;
    settings_.set(setting::seeding_type, type.toStdString());
}

void PrefScreenController::request_mods_recheck(bool force_download_new) {
    install_screen_.restart_checking_mods(force_download_new);
}

void PrefScreenController::set_action_widgets(bool enabled) {
    // The mod list follows every call, but the signal fires only when the flag actually changes.
    if (enabled)
        mods_list()->enable();
    else
        mods_list()->disable();
    if (action_widgets_enabled_ == enabled) return;
    action_widgets_enabled_ = enabled;
    emit action_widgets_changed();
}

bool PrefScreenController::setting_flag(const QString& key) const {
    if (key.isEmpty()) return false;
    // setting_is_on decides what counts as on for the stored value; an empty key is off without a
    // lookup.
    return setting_is_on(settings_.get(key.toStdString()));
}

QString PrefScreenController::setting_text(const QString& key) const {
    if (key.isEmpty()) return {};
    const json value = settings_.get(key.toStdString());
    return value.is_string() ? qs(value.get<std::string>()) : QString();
}

void PrefScreenController::save_flag(const QString& key, bool checked) {
    if (key.isEmpty()) return;
    settings_.set(key.toStdString(), checked);
}

void PrefScreenController::save_text(const QString& key, const QString& text) {
    if (key.isEmpty()) return;
    settings_.set(key.toStdString(), text.toStdString());
}

void PrefScreenController::save_flag_and_text(const QString& key, bool checked,
                                              const QString& text) {
    if (key.isEmpty()) return;
    // Writes two settings: the flag under the key with _enabled added (key x gives x_enabled),
    // then the text under the key itself.
    settings_.set(key.toStdString() + "_enabled", checked);
    settings_.set(key.toStdString(), text.toStdString());
}

QString PrefScreenController::mission_file_refusal(const QString& chosen) const {
    const std::string path = local_path(chosen);
    std::error_code error;
    // Empty when the path is a regular file; otherwise every {} in the message is replaced by the
    // path.
    if (!fs::is_regular_file(path, error))
        return QString::fromUtf8(NOT_A_FILE).replace(QStringLiteral("{}"), qs(path));
    return {};
}

void PrefScreenController::show_troubleshooting() {
    // Only a look at the locations: the player goes back to the preferences.
    install_screen_.show_troubleshooting(true);
}

QString PrefScreenController::local_file(const QString& chosen) const {
    return qs(local_path(chosen));
}

void PrefScreenController::show_torrents(const QString& option) {
    // The options map to get_mods flags. base gives the base mods, server the selected server's
    // mods, base_server both, and all the base mods plus every server's. Any other option throws
    // outside the try, so the exception reaches the caller.
    const bool base = option == "base_server" || option == "base" || option == "all";
    const bool server = option == "base_server" || option == "server";
    const bool all_servers = option == "all";
    if (!base && !server && !all_servers) throw std::invalid_argument("Unsupported torrent option");
    ModManager& manager = install_screen_.mod_manager();
    std::vector<Mod> mods;
    try {
        // The selection is known once a check has chosen a server.
        if (server &&
            (manager.get_servers().empty() || settings_.get(setting::selected_server).is_boolean()))
            throw std::logic_error("no selection yet");
        // Any exception from get_mods also ends in the pending-data popup instead of reaching the
        // caller.
        mods = manager.get_mods(false, base, server, all_servers);
    } catch (const std::exception&) {
        emit error_popup({}, QString::fromUtf8(SERVER_DATA_PENDING), {}, 0, 0);
        return;
    }
    QStringList urls;
    for (const Mod& mod : mods)
        if (mod.torrent_url) urls << qs(*mod.torrent_url);
    const QString message = QString::fromUtf8(urls.isEmpty() ? NO_MODS_FOUND : URLS_COPIED);
    emit error_popup(QString::fromUtf8(EXPORTER_TITLE), message, urls.join('\n'), 900, 400);
}

}  // namespace veltmark
