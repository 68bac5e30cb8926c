/*
 * Builds two Qt list models over the static option table. GameOptionGroupModel has one row per
 * group layout and hands each row a GameOptionListModel holding that group's options. The group
 * model creates all its child models in its constructor as its Qt children, so QML gets the same
 * child for a row every time. Both models are flat lists that only read the table and never change
 * it.
 */
#include "gui/preferences/game_option_models.h"

#include <QStringList>

namespace veltmark {

namespace {

// Passes the view's size, since a string_view need not end in a null.
QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The name of the QML row that shows the control.
QString control_name(GameOptionControl control) {
    switch (control) {
        case GameOptionControl::check:
            return "check";
        case GameOptionControl::check_text:
            return "check_text";
        case GameOptionControl::check_dropdown:
            return "check_dropdown";
        case GameOptionControl::check_file:
            return "check_file";
        case GameOptionControl::text:
            return "text";
    }
    // A control outside the listed ones gives an empty name.
    return {};
}

}  // namespace

GameOptionListModel::GameOptionListModel(GameOptionGroup group, QObject* parent)
    : QAbstractListModel(parent) {
    // Keeps pointers into the table, in the table's order, for the options whose group matches.
    for (const GameOption* option : game_options())
        if (option->group == group) options_.push_back(option);
}

int GameOptionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(options_.size());
}

QVariant GameOptionListModel::data(const QModelIndex& index, int role) const {
    // An invalid index or a row past the end gives an empty QVariant.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const GameOption& option = *options_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case KeyRole:
            return QString::fromUtf8(option.key);
        case ControlRole:
            return control_name(option.control);
        case LabelRole:
            return text_of(option.label);
        case BubbleRole:
            return text_of(option.bubble);
        case ChoicesRole: {
            QStringList choices;
            for (std::string_view choice : option.choices) choices << text_of(choice);
            return choices;
        }
        case ProfilesRole:
            return option.suggests_profiles;
    }
    return {};
}

QHash<int, QByteArray> GameOptionListModel::roleNames() const {
    return {{KeyRole, "key"},       {ControlRole, "control"}, {LabelRole, "label"},
            {BubbleRole, "bubble"}, {ChoicesRole, "choices"}, {ProfilesRole, "suggests_profiles"}};
}

GameOptionGroupModel::GameOptionGroupModel(QObject* parent) : QAbstractListModel(parent) {
    for (const GameOptionGroupLayout& layout : game_option_groups())
        options_.push_back(new GameOptionListModel(layout.group, this));
}

int GameOptionGroupModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(options_.size());
}

QVariant GameOptionGroupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    // Row n of the group table matches options_[n], because the constructor filled options_ in the
    // same order.
    const GameOptionGroupLayout& layout = game_option_groups()[row];
    switch (role) {
        case TitleRole:
            return text_of(layout.title);
        case ColumnsRole:
            return layout.columns;
        case OptionsRole:
            // Hands the child model over as an object, so QML reads its rows through the role
            // names of GameOptionListModel.
            return QVariant::fromValue(options_[row]);
    }
    return {};
}

QHash<int, QByteArray> GameOptionGroupModel::roleNames() const {
    return {{TitleRole, "group_title"}, {ColumnsRole, "columns"}, {OptionsRole, "options"}};
}

}  // namespace veltmark
