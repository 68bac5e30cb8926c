#pragma once
// A list of mods as the player sees them on disk: where each one lives (a
// local copy, a link and its target, or missing), its location set by hand
// (checked, then the mod folder re-pointed by the "symlink_mod" task), and
// the choice of optional mods. The mods are the rows of a list model.
#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/background_task.h"
#include "gui/pending_answers.h"
#include "sync/mod.h"

namespace veltmark {

class Settings;

class ModListController : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that shows the mods")
    // Every mod that is not an unselected optional one has a folder.
    Q_PROPERTY(bool all_present READ all_present NOTIFY all_present_changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabled_changed)

  public:
    // busy: the mod is being re-pointed.
    enum Role { NameRole = Qt::UserRole + 1, LocationRole, OptionalRole, SelectedRole, BusyRole };
    using ManualPathCallback = std::function<void(const Mod& mod, const std::string& path)>;
    using SelectCallback = std::function<void(const Mod& mod)>;

    ModListController(Settings& settings, TaskContext tasks, QObject* parent = nullptr);

    void set_mods(std::vector<Mod> mods);
    void set_all_existing_mods(std::vector<Mod> mods) { all_mods_ = std::move(mods); }
    void set_on_manual_path(ManualPathCallback callback) { on_manual_path_ = std::move(callback); }
    void set_on_select(SelectCallback callback) { on_select_ = std::move(callback); }
    const std::vector<Mod>& mods() const { return mods_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool all_present() const;
    bool enabled() const { return enabled_; }
    Q_INVOKABLE void enable() { set_enabled(true); }
    Q_INVOKABLE void disable() { set_enabled(false); }

    // "Missing. Requires download", "Link: " and the target, or "Local copy".
    static QString location_text(const Mod& mod);
    Q_INVOKABLE QString chooser_title(int row) const;
    Q_INVOKABLE QString chooser_start(int row) const;
    // The check of a folder chosen for the mod: a text refuses it (the chooser
    // opens again), an empty text accepts it and re-points the mod unless it
    // is the mod's own folder.
    Q_INVOKABLE QString select_success(int row, const QString& path);
    Q_INVOKABLE void set_mod_selection(int row, bool selected);
    // The player's answer to a question of a re-pointing task.
    Q_INVOKABLE void answer(int token, bool yes);

  signals:
    void all_present_changed();
    void enabled_changed();
    void error(const QString& message, const QString& details);
    void question(int token, const QString& text, const QString& title);

  private:
    void set_new_path(std::size_t row, const std::string& path);
    void set_enabled(bool enabled);
    void row_changed(std::size_t row, const QList<int>& roles);
    bool valid(int row) const { return row >= 0 && static_cast<std::size_t>(row) < mods_.size(); }

    Settings& settings_;
    TaskContext tasks_;
    std::vector<Mod> mods_;
    std::vector<bool> busy_;
    std::vector<Mod> all_mods_;
    ManualPathCallback on_manual_path_;
    SelectCallback on_select_;
    bool enabled_ = true;
    std::vector<std::shared_ptr<BackgroundTask>> tasks_started_;
    PendingAnswers answers_;
};

}  // namespace veltmark
