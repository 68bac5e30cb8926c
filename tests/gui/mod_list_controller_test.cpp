// The mod list: location texts, the checks of a folder chosen by hand, the
// re-pointing through a real "symlink_mod" child, and optional-mod choices.
#include "gui/install_screen/mod_list_controller.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "support/dev_tree.h"
#include "support/model_rows.h"
#include "support/qt_app.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "utils/settings.h"

namespace veltmark {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The mod is looked for under mods_dir through parent_location; optional defaults to false.
Mod mod_at(const fs::path& mods_dir, const std::string& name, bool optional = false) {
    Mod mod(name, optional);
    mod.parent_location = mods_dir.string();
    return mod;
}

// Settings of a launcher of its own, a mods directory with two mods, and the list.
struct ListFixture {
    // The mods directory setting and the two mod folders exist before the controller is built and
    // given the mods. @music gets no folder, so it reads as missing.
    ListFixture() : settings(tree.folders()) {
        test::qt_app();
        settings.set("launcher_moddir", mods_dir().string());
        test::write_file(mods_dir() / "@alpha/addons/a.pbo", "alpha");
        test::write_file(mods_dir() / "@bravo/addons/b.pbo", "bravo");
        list.emplace(settings, TaskContext{QString::fromStdString(test::launcher_executable()),
                                           nullptr, std::nullopt});
        const std::vector<Mod> mods = {mod_at(mods_dir(), "@alpha"), mod_at(mods_dir(), "@bravo"),
                                       mod_at(mods_dir(), "@music", true)};
        list->set_all_existing_mods(mods);
        list->set_mods(mods);
    }
    fs::path mods_dir() const { return work / "mods"; }
    // Reads the "location" role of a row; for example, row 0 is "Local copy" because @alpha's
    // folder exists.
    QString location(int row) const {
        return test::model_row(*list, row).value("location").toString();
    }

    test::DevTree tree;
    test::TempDir work;
    Settings settings;
    std::optional<ModListController> list;
};

}  // namespace

TEST(ModList, ChosenFoldersAreCheckedAndTheModIsRepointedThroughALink) {
    ListFixture f;
    EXPECT_EQ(f.location(0), "Local copy");
    EXPECT_EQ(f.location(2), "Missing. Requires download");

    const fs::path copy = f.work / "elsewhere/@alpha";
    test::write_file(copy / "addons/a.pbo", "alpha elsewhere");
    // The same warning opens the refusal for choosing the mods directory itself and for choosing
    // another mod's folder.
    const QString warning_start = "\nReally???\n\nYou're now selecting the location where @alpha";
    struct Case {
        const char* what;
        QString path;
        QString refusal_start;  // empty: accepted
    };
    const std::vector<Case> refused = {
        {"no folder", QString::fromStdString((f.work / "none").string()),
         "Not a directory or unreadable:\n"},
        {"the mods directory", QString::fromStdString(f.mods_dir().string()), warning_start},
        {"another mod's folder", QString::fromStdString((f.mods_dir() / "@bravo").string()),
         warning_start},
        {"its own folder", QString::fromStdString((f.mods_dir() / "@alpha").string()), ""},
    };
    // select_success answers at once with a refusal text, or empty for acceptance. In no case may
    // the row turn busy, so even accepting @alpha's own folder starts no task.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const QString answer = f.list->select_success(0, c.path);
        EXPECT_TRUE(c.refusal_start.isEmpty() ? answer.isEmpty()
                                              : answer.startsWith(c.refusal_start))
            << answer.toStdString();
        EXPECT_FALSE(test::model_row(*f.list, 0).value("busy").toBool()) << "no task started";
    }

    // A copy elsewhere: the folder in the way is removed once the player agrees.
    std::vector<std::pair<std::string, std::string>> told;
    f.list->set_on_manual_path(
        [&](const Mod& mod, const std::string& path) { told.emplace_back(mod.foldername, path); });
    // Every question the list emits is answered yes at once, so the folder in the way is removed
    // without a dialog.
    QObject::connect(
        &*f.list, &ModListController::question,
        [&](int token, const QString&, const QString&) { f.list->answer(token, true); });
    EXPECT_TRUE(f.list->select_success(0, QString::fromStdString(copy.string())).isEmpty());
    EXPECT_TRUE(test::model_row(*f.list, 0).value("busy").toBool());
    // The linking runs in a child process. Once the manual-path callback has run, the row is no
    // longer busy and @alpha in the mods directory is a link to the copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty(); }, 60000));
    EXPECT_EQ(told[0], (std::pair<std::string, std::string>{"@alpha", copy.string()}));
    EXPECT_FALSE(test::model_row(*f.list, 0).value("busy").toBool());
    EXPECT_TRUE(fs::is_symlink(f.mods_dir() / "@alpha"));
    EXPECT_EQ(f.location(0), QString::fromStdString("Link: " + copy.string()));

    // Once the link is gone, the mod reads as missing.
    fs::remove(f.mods_dir() / "@alpha");
    // The location is read afresh from the filesystem, so removing the link changes the text
    // without telling the list.
    EXPECT_EQ(f.location(0), "Missing. Requires download");
}

TEST(ModList, DeselectingAnOptionalModRemovesEveryMentionOfIt) {
    ListFixture f;
    // The stored list holds @music twice beside an unrelated @other, so deselecting must drop both
    // copies and keep @other.
    f.settings.set("selected_optional_mods", json{"@music", "@other", "@music"});
    int selected_calls = 0;
    f.list->set_on_select([&](const Mod& mod) {
        EXPECT_EQ(mod.foldername, "@music");
        ++selected_calls;
    });
    // Row 2 is @music, the one optional mod.
    f.list->set_mod_selection(2, false);
    EXPECT_EQ(f.settings.get("selected_optional_mods"), json{"@other"});
    // @music has no folder, yet every mod counts as present while it is unselected.
    EXPECT_TRUE(f.list->all_present()) << "an unselected optional mod may be missing";
    f.list->set_mod_selection(2, true);
    // Selecting again appends @music once, after @other.
    EXPECT_EQ(f.settings.get("selected_optional_mods"), (json{"@other", "@music"}));
    EXPECT_FALSE(f.list->all_present());
    // The select callback runs for deselecting and for selecting alike.
    EXPECT_EQ(selected_calls, 2);
}

}  // namespace veltmark
