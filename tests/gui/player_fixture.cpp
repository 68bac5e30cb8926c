/*
 * Builds one player's machine for tests against a master. The initializer list sets the
 * environment variables the task children read, before the body writes developer overrides taken
 * from the master. Those overrides add the Arma path and a peer whitelist, then any extra
 * overrides. The body then creates the Arma 3 folder, with an optional copy of a mod, and settings
 * pointing at the mods directory. new_log_lines rereads the whole log each time and returns only
 * the lines past the count it last saw.
 */
#include "gui/player_fixture.h"

#include <cctype>
#include <fstream>

#include "support/qt_app.h"
#include "support/run_process.h"
#include "sync/setting_fields.h"
#include "sync/sync_task.h"

namespace veltmark::test {

namespace fs = std::filesystem;

Player::Player(const MasterFixture& master, const std::string& copied_mod,
               nlohmann::json extra_overrides)
    : local_env_("LOCALAPPDATA", tree_.env().at("LOCALAPPDATA")),
      top_env_("VELTMARK_TREE_TOP", tree_.env().at("VELTMARK_TREE_TOP")),
      // The sync children's sessions stay on loopback, without discovery or port mapping.
      loopback_env_(SYNC_LOOPBACK_ENV, "127.0.0.1") {
    qt_app();
    nlohmann::json overrides = master.devmode_overrides();
    overrides["arma_path"] = arma_dir().string();
    // Peers only from the master's seeder; the tracker stays reachable.
    overrides["ip_whitelist"] = nlohmann::json::array({"127.0.0.2"});
    // Extra overrides are merged last, so their keys replace the ones set above.
    overrides.update(extra_overrides);
    tree_.write_devmode(overrides.dump());

    write_file(arma_dir() / "Arma3.exe", "MZ");
    if (!copied_mod.empty()) {
        std::string name = copied_mod;
        // Only the second character is upper-cased, so "@alpha" becomes "@Alpha".
        if (name.size() > 1) name[1] = static_cast<char>(std::toupper(name[1]));
        arma_copy_ = arma_dir() / name;
        fs::copy(master.mod_folder(copied_mod), arma_copy_, fs::copy_options::recursive);
    }
    settings_.emplace(tree_.folders(), layer_setting_fields());
    settings_->set("launcher_moddir", mods_dir().string());
}

TaskContext Player::tasks() const {
    return TaskContext{QString::fromStdString(launcher_executable()), nullptr, log_file().string()};
}

std::vector<std::string> Player::new_log_lines() {
    std::ifstream in(log_file());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // min keeps the start inside the file if the log has shrunk, giving an empty result then.
    std::vector<std::string> fresh(
        lines.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, lines.size())), lines.end());
    seen_ = lines.size();
    return fresh;
}

}  // namespace veltmark::test
