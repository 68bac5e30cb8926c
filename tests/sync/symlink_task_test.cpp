#include "sync/symlink_task.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/as_other_user.h"
#include "support/fakes/task_messages.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace veltmark {

TEST(SymlinkTask, LinksTheFolderAndResolvesWithTheRealLocation) {
    test::TempDir dir;
    test::write_file(dir / "copy/@mod/addons/a.pbo", "data");
    fs::create_directories(dir / "mods");
    test::TaskPipe pipe("symlink_mod");
    const std::string folder = (dir / "mods/@mod").string(), real = (dir / "copy/@mod").string();
    symlink_mod(pipe.connection, nlohmann::json{folder, real});
    auto sent = pipe.messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["status"], "resolve");
    EXPECT_EQ(sent[0]["data"], real);
    EXPECT_TRUE(fs::is_symlink(folder));
    EXPECT_EQ(test::read_file(dir / "mods/@mod/addons/a.pbo"), "data");

    // A non-empty folder in the way is kept when the player does not agree
    // (no native question exists here): still a resolve, nothing changed.
    test::write_file(dir / "mods/@other/keep.txt", "mine");
    test::TaskPipe kept("symlink_mod");
    symlink_mod(kept.connection, nlohmann::json{(dir / "mods/@other").string(), real});
    sent = kept.messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["status"], "resolve");
    EXPECT_FALSE(fs::is_symlink(dir / "mods/@other"));
    EXPECT_EQ(test::read_file(dir / "mods/@other/keep.txt"), "mine");
}

TEST(SymlinkTask, AFolderThePlayerMayNotChangeIsARejectWithTheAdminText) {
    test::TempDir dir;
    test::write_file(dir / "copy/@mod/a.pbo", "data");
    fs::create_directories(dir / "locked");
    fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::others_read,
                    fs::perm_options::add);
    fs::permissions(dir / "copy", fs::perms::others_exec | fs::perms::others_read,
                    fs::perm_options::add);
    fs::permissions(dir / "copy/@mod", fs::perms::others_exec | fs::perms::others_read,
                    fs::perm_options::add);
    const std::string folder = (dir / "locked/@mod").string(), real = (dir / "copy/@mod").string();
    auto rejected = test::run_unprivileged([&] {
        test::TaskPipe pipe("symlink_mod");
        symlink_mod(pipe.connection, nlohmann::json{folder, real});
        auto sent = pipe.messages();
        return sent.size() == 1 && sent[0]["status"] == "reject" &&
               sent[0]["data"].contains("msg") &&
               !sent[0]["data"]["msg"].get<std::string>().empty();
    });
    EXPECT_EQ(rejected, true);
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace veltmark
