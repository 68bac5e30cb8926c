// The preferences' option rows come from the game's option table: every
// option shows exactly once, under a group that is shown, with its control.
#include "gui/preferences/game_option_models.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "game/game_options.h"
#include "sync/setting_fields.h"

namespace veltmark {
namespace {

using Roles = GameOptionListModel::Role;

// Walks every group row, fetches that group's option list model through OptionsRole, and records
// each option key with its control name. emplace returns false when a key was already recorded,
// which means it appeared twice, in one group or in two.
TEST(GameOptionModels, EveryOptionShowsOnceWithItsControl) {
    GameOptionGroupModel groups;
    std::map<std::string, QString> shown;  // key -> control
    for (int g = 0; g < groups.rowCount(); ++g) {
        auto* options = groups.data(groups.index(g), GameOptionGroupModel::OptionsRole)
                            .value<GameOptionListModel*>();
        ASSERT_NE(options, nullptr);
        // A group with no rows would still be shown, so it is caught here.
        EXPECT_GT(options->rowCount(), 0) << "an empty group";
        for (int row = 0; row < options->rowCount(); ++row) {
            const QModelIndex at = options->index(row);
            const std::string key = options->data(at, Roles::KeyRole).toString().toStdString();
            EXPECT_TRUE(shown.emplace(key, options->data(at, Roles::ControlRole).toString()).second)
                << key << " shows twice";
            EXPECT_FALSE(options->data(at, Roles::LabelRole).toString().isEmpty()) << key;
            EXPECT_FALSE(options->data(at, Roles::BubbleRole).toString().isEmpty()) << key;
        }
    }
    // With duplicates already ruled out, equal sizes mean the rows and the option table hold the
    // same options; the spot checks below pin one option for each control kind.
    ASSERT_EQ(shown.size(), game_options().size());
    EXPECT_EQ(shown.at(game_option::window.key), "check");
    EXPECT_EQ(shown.at(game_option::unit.key), "check_text");
    EXPECT_EQ(shown.at(game_option::ex_threads.key), "check_dropdown");
    EXPECT_EQ(shown.at(game_option::mission_file.key), "check_file");
    EXPECT_EQ(shown.at(game_option::additional_parameters.key), "text");
}

// Each option and each text's switch is a setting of its own.
TEST(GameOptionModels, EveryOptionKeyIsASettingOnce) {
    std::set<std::string> keys;
    // Each field name may be declared only once; the set then serves as the lookup for the option
    // keys below.
    for (const Field& field : layer_setting_fields())
        EXPECT_TRUE(keys.insert(field.name).second) << field.name << " declared twice";
    for (const GameOption* option : game_options()) {
        EXPECT_TRUE(keys.count(option->key)) << option->key;
        // An option with both a text and a switch needs a second setting under its switch key.
        if (option->has_text() && option->has_switch())
            EXPECT_TRUE(keys.count(option->switch_key())) << option->switch_key();
    }
}

}  // namespace
}  // namespace veltmark
