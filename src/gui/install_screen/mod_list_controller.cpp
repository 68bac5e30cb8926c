/*
 * Serves the mods as rows of a Qt list model and handles the folder the player picks for a mod by
 * hand. A picked folder passes the checks in select_success, then set_new_path marks the row busy,
 * starts the symlink task and, when it ends, clears busy and reports the location through the
 * manual-path callback. Questions the task asks go out through the question signal with a token
 * that answer later redeems. busy_ runs parallel to mods_ and is reset whenever the mods are
 * replaced; optional-mod choices are kept in the settings list of selected names.
 */
#include "gui/install_screen/mod_list_controller.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>

#include "gui/mod_manager.h"
#include "gui/qt_text.h"
#include "gui/typed_task.h"
#include "sync/mod_paths.h"
#include "utils/paths.h"
#include "utils/settings.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

using json = nlohmann::json;

bool is_directory(const std::string& path) {
    std::error_code ec;
    // The error_code overload turns an unreadable or missing path into false instead of an
    // exception.
    return std::filesystem::is_directory(path, ec);
}

QString reuse_warning(const Mod& mod, const QString& path) {
    return QStringLiteral(
               "\nReally???\n\nYou're now selecting the location where %1 is ALREADY installed "
               "and you've chosen:\n%2\n\nYou realize that selecting that directory will cause "
               "EVERYTHING\ninside that is not part of that mod to be DELETED?\n\nThink twice next "
               "time!\n")
        .arg(qs(mod.foldername), path);
}

}  // namespace

ModListController::ModListController(Settings& settings, TaskContext tasks, QObject* parent)
    : QAbstractListModel(parent), settings_(settings), tasks_(std::move(tasks)) {}

void ModListController::set_mods(std::vector<Mod> mods) {
    beginResetModel();
    mods_ = std::move(mods);
    busy_.assign(mods_.size(), false);
    endResetModel();
    emit all_present_changed();
}

QString ModListController::location_text(const Mod& mod) {
    // is_directory follows links, so a link whose target is gone also reads as missing before the
    // link case is reached.
    if (!is_directory(mod.get_full_path())) return QStringLiteral("Missing. Requires download");
    if (mod.is_using_a_link()) return QStringLiteral("Link: ") + qs(mod.get_real_full_path());
    return QStringLiteral("Local copy");
}

int ModListController::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(mods_.size());
}

QVariant ModListController::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !valid(index.row())) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const Mod& mod = mods_[row];
    switch (role) {
        case NameRole:
            return qs(mod.foldername);
        case LocationRole:
            return location_text(mod);
        case OptionalRole:
            return mod.optional;
        case SelectedRole:
            return mod.selected;
        case BusyRole:
            // busy_ is a vector<bool>, whose element is a proxy, so it is cast to bool before
            // going into the QVariant.
            return static_cast<bool>(busy_[row]);
        default:
            return {};
    }
}

QHash<int, QByteArray> ModListController::roleNames() const {
    return {{NameRole, "name"},
            {LocationRole, "location"},
            {OptionalRole, "optional"},
            {SelectedRole, "selected"},
            {BusyRole, "busy"}};
}

void ModListController::row_changed(std::size_t row, const QList<int>& roles) {
    const QModelIndex at = index(static_cast<int>(row));
    emit dataChanged(at, at, roles);
    // Busy, location and selection changes can all change all_present, so every row change also
    // notifies it.
    emit all_present_changed();
}

bool ModListController::all_present() const {
    return std::all_of(mods_.begin(), mods_.end(), [](const Mod& mod) {
        // An optional mod the player has not selected counts as present without a folder.
        return (mod.optional && !mod.selected) || is_directory(mod.get_full_path());
    });
}

void ModListController::set_enabled(bool enabled) {
    // Setting the same value emits nothing.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    emit enabled_changed();
}

QString ModListController::chooser_title(int row) const {
    if (!valid(row)) return {};
    return QStringLiteral("Manually select %1 location on your disk")
        .arg(qs(mods_[static_cast<std::size_t>(row)].foldername));
}

QString ModListController::chooser_start(int row) const {
    return valid(row) ? qs(mods_[static_cast<std::size_t>(row)].get_full_path()) : QString();
}

QString ModListController::select_success(int row, const QString& chosen) {
    if (!valid(row)) return {};
    const Mod& mod = mods_[static_cast<std::size_t>(row)];
    const std::string path = chosen.toStdString();
    spdlog::info("Modlist: User selected the directory: {}", path);
    // The checks run in order: an existing directory, then a writable one, then one fit for a mod,
    // then the mod's own folder.
    if (!is_directory(path)) return QStringLiteral("Not a directory or unreadable:\n") + chosen;
    if (!is_dir_writable(path)) return QStringLiteral("Directory %1 is not writable").arg(chosen);
    const json mods_directory = settings_.get(setting::mods_directory);
    const auto owner = path_already_used_for_mod(path, all_mods_);
    // The home folder comes from the process's context (a controller of a test may run without).
    const std::string home =
        tasks_.core ? get_user_home_directory(tasks_.core->environment) : std::string();
    // Refused when the folder cannot hold a mod given the mods directory and home, or when another
    // mod already uses it; a folder used by this same mod passes the owner test.
    if (!path_can_be_a_mod(
            path, mods_directory.is_string() ? mods_directory.get<std::string>() : std::string(),
            home) ||
        (owner && *owner != mod.foldername))
        return reuse_warning(mod, chosen);
    // Case-folded so that, for example, "C:\Mods\@x" and "c:\mods\@X" count as the current folder
    // and nothing is re-pointed.
    if (casefold(path) == casefold(mod.get_full_path())) {
        spdlog::info("select_success: Selected directory is the current one. Ignoring...");
        return {};
    }
    set_new_path(static_cast<std::size_t>(row), path);
    return {};
}

void ModListController::set_new_path(std::size_t row, const std::string& path) {
    busy_[row] = true;
    row_changed(row, {BusyRole});
    // The mod is found again by folder name when the task ends, since set_mods may have replaced
    // or reordered the rows meanwhile; if the mod is gone, finish does nothing.
    const std::string folder = mods_[row].foldername;
    auto prompt = [this](const YesNoQuestion& asked, PendingAnswers::Reply reply) {
        emit question(answers_.add(std::move(reply)), qs(asked.text), qs(asked.title));
    };
    auto find_row = [this, folder]() -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < mods_.size(); ++i)
            if (mods_[i].foldername == folder) return i;
        return std::nullopt;
    };
    auto finish = [this, find_row](const std::optional<std::string>& location) {
        const auto at = find_row();
        if (!at) return;
        const Mod& mod = mods_[*at];
        // A failed task passes no location, so the callback gets the mod's real full path instead.
        if (on_manual_path_) on_manual_path_(mod, location.value_or(mod.get_real_full_path()));
        busy_[*at] = false;
        row_changed(*at, {BusyRole, LocationRole});
    };
    auto task = ModManager::symlink_mod(tasks_, mods_[row].get_full_path(), path, prompt);
    then_typed<SymlinkModTask>(*task, {[finish](const std::string& location) { finish(location); },
                                       [this, finish](const TaskFailure& failure) {
                                           finish(std::nullopt);
                                           emit error(qs(failure.msg), qs(failure.details));
                                       },
                                       {}});
    // Holds a reference to every task started here, so a task outlives this call.
    tasks_started_.push_back(std::move(task));
}

void ModListController::answer(int token, bool yes) {
    if (const PendingAnswers::Reply reply = answers_.take(token)) reply(yes);
}

void ModListController::set_mod_selection(int row, bool selected) {
    if (!valid(row)) return;
    Mod& mod = mods_[static_cast<std::size_t>(row)];
    mod.selected = selected;
    json chosen = settings_.get(setting::selected_optional_mods);
    // A missing or malformed setting starts from an empty list.
    if (!chosen.is_array()) chosen = json::array();
    if (selected) {
        // Selecting appends without a duplicate check, while deselecting removes every copy of the
        // name.
        chosen.push_back(mod.foldername);
    } else {
        json kept = json::array();
        for (const auto& name : chosen)
            if (name != mod.foldername) kept.push_back(name);
        chosen = std::move(kept);
    }
    settings_.set(setting::selected_optional_mods, chosen);
    row_changed(static_cast<std::size_t>(row), {SelectedRole});
    // The callback runs after the setting is stored and the row is updated.
    if (on_select_) on_select_(mod);
}

}  // namespace veltmark
