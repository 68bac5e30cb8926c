// The install screen's mod list changes only the rows whose state moved while
// the mods stay the same, and starts over when they change.
#include "gui/install_screen/mod_state_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/qt_app.h"

namespace veltmark {
namespace {

TEST(ModStateModel, ARefreshChangesOnlyTheRowsThatMoved) {
    test::qt_app();
    ModStateModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&model, &ModStateModel::count_changed);

    model.set_mods({{"@alpha", "incomplete"}, {"@bravo", "incomplete"}});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(counts.count(), 1);

    model.set_mods({{"@alpha", "incomplete"}, {"@bravo", "syncing"}});
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1), ModStateModel::StateRole), "syncing");

    model.set_mods({{"@alpha", "incomplete"}, {"@bravo", "syncing"}});
    EXPECT_EQ(changes.count(), 1) << "nothing moved";

    model.set_mods({{"@alpha", "complete"}, {"@charlie", "incomplete"}});
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(counts.count(), 1) << "still two rows";
    EXPECT_EQ(model.data(model.index(1), ModStateModel::NameRole), "@charlie");
}

}  // namespace
}  // namespace veltmark
