// The "symlink_mod" task in a real child process (and on a thread): a folder
// that is not empty goes only when the player, asked through the task's pipe,
// says yes.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "gui/mod_manager.h"
#include "support/qt_app.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "sync/symlink_mod.h"

namespace fs = std::filesystem;

namespace veltmark {
namespace {

using json = nlohmann::json;

TEST(SymlinkModChild, TheFolderInTheWayGoesOnlyWhenThePlayerSaysYes) {
    test::qt_app();
    // The task table lets the same task run on a thread as well as in a child process.
    const TaskContext tasks{QString::fromStdString(test::launcher_executable()),
                            &launcher_task_table(), std::nullopt};
    // Four runs: process or thread, each answered yes and then no.
    for (const bool use_threads : {false, true}) {
        for (const bool yes : {true, false}) {
            SCOPED_TRACE(std::string(use_threads ? "thread" : "process") +
                         (yes ? ", yes" : ", no"));
            test::TempDir dir;
            // The copy holds the mod, and the folder in the way holds a file of its own, so that
            // folder is not empty.
            test::write_file(dir / "copy/@mod/addons/a.pbo", "copy");
            test::write_file(dir / "mods/@mod/keep.txt", "mine");
            const std::string folder = (dir / "mods/@mod").string(),
                              real = (dir / "copy/@mod").string();

            std::vector<YesNoQuestion> asked;
            // Records the question and answers it synchronously, after checking that the folder is
            // still untouched at the moment of asking.
            const YesNoPrompt prompt = [&](const YesNoQuestion& question,
                                           std::function<void(bool)> answer) {
                asked.push_back(question);
                EXPECT_FALSE(fs::is_symlink(folder)) << "nothing changes before the answer";
                answer(yes);
            };
            std::shared_ptr<BackgroundTask> task;
            if (use_threads) {
                task = start_task<SymlinkModTask>(tasks, {folder, real}, std::nullopt, true);
                // The thread task's questions reach the prompt through this call.
                answer_yes_no_questions(task, prompt);
            } else {
                task = ModManager::symlink_mod(tasks, folder, real, prompt);
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return !task->is_open(); }, 60000));

            // Both answers resolve with the copy's path; only what is left on disk differs.
            EXPECT_EQ(task->state(), TaskState::resolved) << task->last_data();
            EXPECT_EQ(task->last_data(), real);
            // Exactly one question is asked, and it matches the deletion question built for that
            // folder.
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].title, folder_deletion_question(folder).title);
            EXPECT_EQ(asked[0].text, folder_deletion_question(folder).text);
            EXPECT_EQ(fs::is_symlink(folder), yes);
            // On yes the folder becomes a link through which the copy's file reads; on no the
            // player's own file stays.
            if (yes)
                EXPECT_EQ(test::read_file(dir / "mods/@mod/addons/a.pbo"), "copy");
            else
                EXPECT_EQ(test::read_file(dir / "mods/@mod/keep.txt"), "mine");
        }
    }
}

}  // namespace
}  // namespace veltmark
