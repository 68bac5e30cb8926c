#pragma once
// The install screen's list of the selected mods with their state. A refresh
// that keeps the same mods changes only the rows whose state moved, so the
// list does not flicker once a second during a sync.
#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

#include "sync/mod.h"

namespace veltmark {

struct ModState {
    QString name;
    // "complete", "incomplete", and during a sync "syncing" or "downloaded".
    QString state;
    bool operator==(const ModState&) const = default;
};

// The rows of the mods: complete or not, and during a sync (syncing lists the
// names still being downloaded) "syncing" or "downloaded".
std::vector<ModState> mod_states(const std::vector<Mod>& mods, const nlohmann::json& syncing);

class ModStateModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the install screen")
    Q_PROPERTY(int count READ rowCount NOTIFY count_changed)

  public:
    enum Role { NameRole = Qt::UserRole + 1, StateRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<ModState>& mods() const { return mods_; }
    void set_mods(std::vector<ModState> mods);

  signals:
    void count_changed();

  private:
    std::vector<ModState> mods_;
};

}  // namespace veltmark
