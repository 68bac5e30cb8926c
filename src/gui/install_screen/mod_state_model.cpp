/*
 * A list model of each mod's name and sync state for the install screen, with mod_states deriving
 * those states from the mods and the names being synced. set_mods picks the smallest update:
 * nothing for an identical list, per-row dataChanged when only states differ, and a full reset
 * when names or their order differ.
 */
#include "gui/install_screen/mod_state_model.h"

#include <algorithm>

namespace veltmark {

int ModStateModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(mods_.size());
}

QVariant ModStateModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ModState& mod = mods_[static_cast<std::size_t>(index.row())];
    if (role == NameRole) return mod.name;
    if (role == StateRole) return mod.state;
    return {};
}

QHash<int, QByteArray> ModStateModel::roleNames() const {
    return {{NameRole, "name"}, {StateRole, "mod_state"}};
}

void ModStateModel::set_mods(std::vector<ModState> mods) {
    // For [@a complete, @b incomplete] becoming [@a complete, @b syncing], the names match, so
    // only row 1 sends dataChanged.
    if (mods == mods_) return;
    const bool same_names =
        mods.size() == mods_.size() &&
        std::equal(mods.begin(), mods.end(), mods_.begin(),
                   [](const ModState& a, const ModState& b) { return a.name == b.name; });
    if (!same_names) {
        // count_changed fires only when the row count changes, not on a reset that keeps the
        // count.
        const bool count_moves = mods.size() != mods_.size();
        beginResetModel();
        mods_ = std::move(mods);
        endResetModel();
        if (count_moves) emit count_changed();
        return;
    }
    for (std::size_t row = 0; row < mods.size(); ++row) {
        if (mods[row].state == mods_[row].state) continue;
        mods_[row].state = mods[row].state;
        const QModelIndex at = index(static_cast<int>(row));
        emit dataChanged(at, at, {StateRole});
    }
}

std::vector<ModState> mod_states(const std::vector<Mod>& mods, const nlohmann::json& syncing) {
    std::vector<ModState> list;
    for (const Mod& mod : mods) {
        QString state =
            mod.up_to_date == true ? QStringLiteral("complete") : QStringLiteral("incomplete");
        // During a sync: still being downloaded, or downloaded and being finished.
        if (syncing.is_array() && mod.up_to_date != true) {
            state = QStringLiteral("downloaded");
            for (const auto& name : syncing)
                if (name == mod.foldername) state = QStringLiteral("syncing");
        }
        list.push_back({QString::fromStdString(mod.foldername), state});
    }
    return list;
}

}  // namespace veltmark
