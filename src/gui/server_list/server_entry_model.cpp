/*
 * Keeps the entries in a vector beside a single selected index. A full replacement resets the
 * model, while player and selection changes signal only the affected rows with the one role that
 * moved.
 */
#include "gui/server_list/server_entry_model.h"

namespace veltmark {

int ServerEntryModel::rowCount(const QModelIndex& parent) const {
    // Flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant ServerEntryModel::data(const QModelIndex& index, int role) const {
    // An out-of-range row gives an empty QVariant instead of reading past the vector.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const ServerEntry& entry = entries_[row];
    switch (role) {
        case NameRole:
            return entry.name;
        case PlayersRole:
            return entry.players;
        case SelectedRole:
            // Selection is derived from selected_, not stored in each entry, so a change of index
            // touches exactly two rows.
            return row == selected_;
        case NoServerRole:
            return entry.no_server;
        default:
            return {};
    }
}

QHash<int, QByteArray> ServerEntryModel::roleNames() const {
    return {{NameRole, "name"},
            {PlayersRole, "players"},
            {SelectedRole, "selected"},
            {NoServerRole, "is_no_server"}};
}

void ServerEntryModel::set_entries(std::vector<ServerEntry> entries, std::size_t selected) {
    // Sizes are compared before the move; for example, going from 3 to 4 entries emits
    // count_changed, while a same-size rebuild does not.
    const bool count_moves = entries.size() != entries_.size();
    beginResetModel();
    entries_ = std::move(entries);
    selected_ = selected;
    endResetModel();
    if (count_moves) emit count_changed();
}

void ServerEntryModel::set_players(std::size_t row, const QString& players) {
    if (entries_[row].players == players) return;
    entries_[row].players = players;
    row_changed(row, PlayersRole);
}

void ServerEntryModel::select(std::size_t row) {
    if (row == selected_) return;
    // The old row loses its selected flag and the new one gains it, so both are signalled.
    const std::size_t before = std::exchange(selected_, row);
    row_changed(before, SelectedRole);
    row_changed(row, SelectedRole);
}

void ServerEntryModel::row_changed(std::size_t row, int role) {
    const QModelIndex at = index(static_cast<int>(row));
    emit dataChanged(at, at, {role});
}

}  // namespace veltmark
