#pragma once
// The game's options as the preferences show them: a list of groups, each
// with the list of its options, both read from the game's option table.
#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <memory>
#include <vector>

#include "game/game_options.h"

namespace veltmark {

// One group's options, in the table's order.
class GameOptionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with the preferences")

  public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        ControlRole,
        LabelRole,
        BubbleRole,
        ChoicesRole,
        ProfilesRole
    };

    GameOptionListModel(GameOptionGroup group, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  private:
    std::vector<const GameOption*> options_;
};

class GameOptionGroupModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with the preferences")

  public:
    enum Role { TitleRole = Qt::UserRole + 1, ColumnsRole, OptionsRole };

    explicit GameOptionGroupModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  private:
    std::vector<GameOptionListModel*> options_;
};

}  // namespace veltmark
