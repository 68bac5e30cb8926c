// The "prepare_all" task in a real child of the launcher executable, started
// by the ModManager and answered from the UI side.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "gui/mod_manager.h"
#include "support/dev_tree.h"
#include "support/qt_app.h"
#include "support/run_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "sync/setting_fields.h"

namespace fs = std::filesystem;

namespace veltmark {
namespace {

using json = nlohmann::json;

// A ModManager whose last check found the given base mods, run against a
// development tree whose developer overrides name the Arma 3 folder (or none).
struct PrepareFixture {
    // Declared first because the two ScopedEnv members read its environment; members are destroyed
    // in reverse order, so the variables are restored before the tree goes.
    test::DevTree tree;
    // The task children find the tree and its launcher directory in their environment.
    test::ScopedEnv local{"LOCALAPPDATA", tree.env().at("LOCALAPPDATA")};
    test::ScopedEnv top{"VELTMARK_TREE_TOP", tree.env().at("VELTMARK_TREE_TOP")};
    // Both are optional so they are built in the constructor body, after the developer overrides
    // are written; the manager is emplaced last and is destroyed before the settings it is given.
    std::optional<Settings> settings;
    std::optional<ModManager> manager;

    PrepareFixture(const json& devmode, const fs::path& mods_directory,
                   const std::vector<Mod>& mods) {
        test::qt_app();
        tree.write_devmode(devmode.dump());
        settings.emplace(tree.folders(), layer_setting_fields());
        settings->set("launcher_moddir", mods_directory.string());
        settings->set("selected_server", nullptr);  // playing without a server
        manager.emplace(*settings, TaskContext{QString::fromStdString(test::launcher_executable()),
                                               nullptr, std::nullopt});
        // Feeds in a finished check result, as if a check had run, so prepare_all works from this
        // mod list and an empty server list.
        manager->on_prepare_and_check_resolve(
            json{{"mods", mods}, {"servers", json::array()}}.get<CheckResult>());
    }
};

// Returns the "special_message" member of an object payload, or null for any other payload such as
// a plain string.
json special_message(const json& data) {
    return data.is_object() ? data.value("special_message", json()) : json();
}

TEST(PrepareAllChild, AnsweredQuestionLinksTheModAndResolves) {
    test::TempDir dir;
    const fs::path arma = dir / "Arma 3", mods = dir / "Mods";
    // The executable and the workshop copy make the overridden folder look like an installation
    // with "@zen" under "!Workshop/@Zeus Enhanced", while the mods folder has no "@zen".
    test::write_file(arma / "Arma3.exe", "MZ");
    test::write_file(arma / "!Workshop/@Zeus Enhanced/addons/zen.pbo", "zen");
    PrepareFixture f({{"arma_path", arma.string()}}, mods, {Mod("@zen", false, mods.string())});

    auto task = f.manager->prepare_all();
    std::vector<json> progress;
    // Records every payload; on the found-mod question it replies "use" with the first offered
    // location, which here is the only one.
    task->add_progress_handler([&](const json& data, double) {
        progress.push_back(data);
        const json question = special_message(data);
        if (question.value("command", "") != "mod_found_action") return;
        task->send_message("mod_reuse", {{"mod_name", question["params"]["mod_name"]},
                                         {"location", question["params"]["locations"][0]},
                                         {"action", "use"}});
    });
    // Waits up to 60 s while the Qt event loop runs, so the child's progress reaches the handler.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !task->is_open(); }, 60000));
    EXPECT_EQ(task->state(), TaskState::resolved) << task->last_data();
    EXPECT_TRUE(task->last_data().is_null());

    const fs::path found = arma / "!Workshop/@Zeus Enhanced";
    const std::vector<json> expected = {
        {{"msg", "Searching for missing mods on disk..."}, {"log", json::array()}},
        {{"special_message",
          {{"command", "mod_found_action"},
           {"params", {{"mod_name", "@zen"}, {"locations", {found.string()}}}}}}},
        {{"msg", "Creating link for mod @zen..."}, {"log", json::array()}},
        {{"msg", "Creating link for mod @zen finished!"}, {"log", json::array()}},
    };
    // The exact sequence: the search message, the question, then the start and end of link
    // creation, each plain message with an empty log.
    EXPECT_EQ(progress, expected);
    // The mod entry is a link, and reading through it reaches the workshop file.
    EXPECT_TRUE(fs::is_symlink(mods / "@zen"));
    EXPECT_EQ(test::read_file(mods / "@zen/addons/zen.pbo"), "zen");
}

TEST(PrepareAllChild, FailuresEndInTheGenericReject) {
    test::TempDir dir;
    const fs::path arma = dir / "Arma 3", mods = dir / "Mods";
    test::write_file(arma / "Arma3.exe", "MZ");
    // "@alpha" sits directly in the Arma folder, so the search finds it and asks what to do.
    fs::create_directories(arma / "@alpha");
    const std::vector<Mod> list = {Mod("@alpha", false, mods.string())};

    // An answer the task cannot carry out.
    {
        PrepareFixture f({{"arma_path", arma.string()}}, mods, list);
        auto task = f.manager->prepare_all();
        task->add_progress_handler([&](const json& data, double) {
            if (special_message(data).value("command", "") == "mod_found_action")
                task->send_message("mod_reuse", {{"mod_name", "@alpha"},
                                                 {"location", (arma / "@alpha").string()},
                                                 {"action", "keep"}});
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !task->is_open(); }, 60000));
        EXPECT_EQ(task->state(), TaskState::rejected);
        const std::string details = task->last_data().value("details", "");
        EXPECT_NE(details.find("Unknown mod_reuse action: keep"), std::string::npos)
            << task->last_data();
        // The reject carries details but no "msg", which is the generic form of a failure.
        EXPECT_FALSE(task->last_data().contains("msg"));
    }
    // No Arma 3 to search by default.
    {
        // Empty overrides name no Arma folder, so the search has nowhere to look.
        PrepareFixture f(json::object(), mods, list);
        auto task = f.manager->prepare_all();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !task->is_open(); }, 60000));
        EXPECT_EQ(task->state(), TaskState::rejected);
        const std::string details = task->last_data().value("details", "");
        EXPECT_NE(details.find("ArmaNotInstalled"), std::string::npos) << task->last_data();
    }
    // Neither failure leaves anything in the mods folder.
    EXPECT_FALSE(fs::exists(mods / "@alpha"));
}

}  // namespace
}  // namespace veltmark
