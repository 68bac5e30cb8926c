#pragma once
// The install screen's list of the selected mods with their state. A refresh
// that keeps the same mods changes only the rows whose state moved, so the
// list does not flicker once a second during a sync.
#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QString>
#include <vector>

namespace veltmark {

struct ModState {
    QString name;
    // "complete", "incomplete", and during a sync "syncing" or "downloaded".
    QString state;
    bool operator==(const ModState&) const = default;
};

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
