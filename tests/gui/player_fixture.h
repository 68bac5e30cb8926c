#pragma once
// One player's machine for tests against a master on loopback: the launcher's
// own folders and settings (developer overrides pointing at the master), a
// mods directory, an Arma 3 folder holding a copy of one mod, and a log file
// for the task children.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gui/task_child.h"
#include "support/dev_tree.h"
#include "support/master_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "utils/settings.h"

namespace veltmark::test {

class Player {
  public:
    // copied_mod: a mod of the master copied into the Arma 3 folder as "@" and
    // its name capitalised (a letter-case difference only); empty for none.
    Player(const MasterFixture& master, const std::string& copied_mod,
           nlohmann::json extra_overrides = nlohmann::json::object());

    Settings& settings() { return *settings_; }
    TaskContext tasks() const;
    std::filesystem::path mods_dir() const { return work_ / "mods"; }
    std::filesystem::path arma_dir() const { return work_ / "Arma 3"; }
    std::filesystem::path arma_copy() const { return arma_copy_; }
    std::filesystem::path log_file() const { return work_ / "tasks.log"; }
    std::filesystem::path work() const { return work_.path(); }

    // The lines the task children logged since the last call.
    std::vector<std::string> new_log_lines();

  private:
    DevTree tree_;
    ScopedEnv local_env_, top_env_, loopback_env_;
    TempDir work_;
    std::filesystem::path arma_copy_;
    std::optional<Settings> settings_;
    std::size_t seen_ = 0;
};

}  // namespace veltmark::test
