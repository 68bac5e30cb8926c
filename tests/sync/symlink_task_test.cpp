/*
 * Tests the pipe form of symlink_mod, which reports over a message pipe. When linking finishes it
 * sends one "resolve" message carrying the real location. A non-empty folder in the way makes it
 * send a YES_NO_QUESTION in a "progress" message and block until a YES_NO_ANSWER arrives. A folder
 * it cannot change ends in "reject" with a message. test::TaskPipe supplies the connection and
 * pipe.messages() returns what the task sent. next_message polls the user-interface end while the
 * task runs on another thread.
 */
#include "sync/symlink_task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/as_other_user.h"
#include "support/fakes/task_messages.h"
#include "support/temp_dir.h"
#include "sync/symlink_mod.h"
#include "sync/yes_no_question.h"

namespace fs = std::filesystem;

namespace veltmark {

namespace {

using json = nlohmann::json;

// The next message the task sent, waiting up to a minute (a hang bound).
std::optional<json> next_message(MessagePipe& ui) {
    // A steady clock keeps the deadline unaffected by wall-clock changes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        Received r = ui.try_receive();
        // Any status other than message means nothing is there yet, so it keeps polling.
        if (r.status == ReceiveStatus::message) return r.message;
        // A short sleep keeps the poll from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

}  // namespace

TEST(SymlinkTask, LinksTheFolderAndResolvesWithTheRealLocation) {
    test::TempDir dir;
    test::write_file(dir / "copy/@mod/addons/a.pbo", "data");
    fs::create_directories(dir / "mods");
    test::TaskPipe pipe("symlink_mod");
    const std::string folder = (dir / "mods/@mod").string(), real = (dir / "copy/@mod").string();
    // Nothing is in the way here, so the call returns without waiting on the pipe.
    symlink_mod(pipe.connection, folder, real);
    auto sent = pipe.messages();
    // A plain link sends only the final resolve, with no progress messages.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["status"], "resolve");
    EXPECT_EQ(sent[0]["data"], real);
    EXPECT_TRUE(fs::is_symlink(folder));
    EXPECT_EQ(test::read_file(dir / "mods/@mod/addons/a.pbo"), "data");
}

// A non-empty folder in the way: the task asks through its pipe and waits for
// the user interface's answer; either way it resolves with the real location.
TEST(SymlinkTask, AsksThroughThePipeBeforeAFolderThatIsNotEmptyGoes) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        test::TempDir dir;
        test::write_file(dir / "copy/@mod/a.pbo", "copy");
        test::write_file(dir / "mods/@mod/keep.txt", "mine");
        const std::string folder = (dir / "mods/@mod").string(),
                          real = (dir / "copy/@mod").string();
        test::TaskPipe pipe("symlink_mod");
        // The task blocks until it gets an answer, so it runs on its own thread while this one
        // plays the user interface.
        std::thread task([&] { symlink_mod(pipe.connection, folder, real); });

        // ends.second is the user-interface end of the pipe.
        const auto question = next_message(*pipe.ends.second);
        ASSERT_TRUE(question);
        // The question is a progress message at 0.0 whose data wraps a special_message holding the
        // command and the folder_deletion_question for this folder.
        EXPECT_EQ(*question, json({{"action", "symlink_mod"},
                                   {"status", "progress"},
                                   {"data",
                                    {{"special_message",
                                      {{"command", YES_NO_QUESTION},
                                       {"params", folder_deletion_question(folder)}}}}},
                                   {"percentage", 0.0}}));
        EXPECT_FALSE(fs::is_symlink(folder)) << "nothing changes before the answer";
        // This answer unblocks the task.
        pipe.ends.second->send({{"command", YES_NO_ANSWER}, {"params", YesNoAnswer{yes}}});
        // Joining first makes every message the task sent available to pipe.messages().
        task.join();

        const auto sent = pipe.messages();
        ASSERT_EQ(sent.size(), 1u);
        // Either answer resolves with the real location; only the folder differs.
        EXPECT_EQ(sent[0]["status"], "resolve");
        EXPECT_EQ(sent[0]["data"], real);
        EXPECT_EQ(fs::is_symlink(folder), yes);
        if (yes)
            EXPECT_EQ(test::read_file(dir / "mods/@mod/a.pbo"), "copy");
        else
            EXPECT_EQ(test::read_file(dir / "mods/@mod/keep.txt"), "mine");
    }
}

TEST(SymlinkTask, AFolderThePlayerMayNotChangeIsARejectWithTheAdminText) {
    test::TempDir dir;
    test::write_file(dir / "copy/@mod/a.pbo", "data");
    fs::create_directories(dir / "locked");
    // Others may traverse and read the temporary directory and the copy. Nothing is added to
    // locked, so the unprivileged user cannot create @mod inside it.
    fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::others_read,
                    fs::perm_options::add);
    fs::permissions(dir / "copy", fs::perms::others_exec | fs::perms::others_read,
                    fs::perm_options::add);
    fs::permissions(dir / "copy/@mod", fs::perms::others_exec | fs::perms::others_read,
                    fs::perm_options::add);
    const std::string folder = (dir / "locked/@mod").string(), real = (dir / "copy/@mod").string();
    // The pipe is built inside the lambda so the whole task runs as the other user.
    auto rejected = test::run_unprivileged([&] {
        test::TaskPipe pipe("symlink_mod");
        symlink_mod(pipe.connection, folder, real);
        auto sent = pipe.messages();
        // The reject must carry a non-empty msg.
        return sent.size() == 1 && sent[0]["status"] == "reject" &&
               sent[0]["data"].contains("msg") &&
               !sent[0]["data"]["msg"].get<std::string>().empty();
    });
    EXPECT_EQ(rejected, true);
    // The refused task left nothing at the folder path.
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace veltmark
