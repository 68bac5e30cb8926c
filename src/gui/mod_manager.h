#pragma once
// The UI thread's single entry into synchronisation: the mods, servers and
// launcher record of the last check, and the starters of every
// synchronisation task. Its own handlers run before any the caller adds.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/game_context.h"
#include "gui/background_task.h"
#include "gui/typed_task.h"
#include "protocol/launcher_tasks.h"
#include "sync/mod.h"
#include "sync/server.h"
#include "sync/yes_no_question.h"
#include "utils/settings.h"

namespace veltmark {

// A name that is not where it was looked for (an unknown or vanished server).
class KeyNotFoundError : public std::out_of_range {
  public:
    using std::out_of_range::out_of_range;
};

// Shows a yes/no question of a task to the player and calls answer once with
// the reply (possibly later, from the UI thread).
using YesNoPrompt =
    std::function<void(const YesNoQuestion& question, std::function<void(bool yes)> answer)>;

// Answers every yes/no question the task asks through the prompt.
void answer_yes_no_questions(const std::shared_ptr<BackgroundTask>& task, YesNoPrompt prompt);

class ModManager {
  public:
    // The tasks that the starters below may start; each must be in the task table.
    using StartedTasks = LauncherTasks;

    ModManager(Settings& settings, TaskContext tasks);

    void reset();
    void clear_mods() { mods_.clear(); }
    void clear_servers() { servers_.clear(); }
    void clear_launcher() { launcher_.reset(); }

    // Copies: the base mods, then every server's mods (include_all_servers) or
    // the selected server's; without unselected optional mods when only_selected.
    std::vector<Mod> get_mods(bool only_selected = false, bool include_base = true,
                              bool include_server = true, bool include_all_servers = false) const;
    const std::optional<Mod>& get_launcher() const { return launcher_; }
    const std::vector<Server>& get_servers() const { return servers_; }
    const nlohmann::json& get_teamspeak() const { return teamspeak_; }
    std::optional<bool> get_battleye() const { return battleye_; }

    // The selected server, or nothing when the player chose none.
    // Throws std::logic_error for a selection of false, KeyNotFoundError for an unknown name.
    const Server* get_selected_server() const;
    // A server name, or null to play without a server.
    void select_server(const nlohmann::json& name);
    std::string select_first_server_available();

    // Starts the game with the selected mods, joined to the selected server
    // (its TeamSpeak and BattlEye values, else the top-level ones).
    void run_the_game(const GameContext& game);

    std::shared_ptr<BackgroundTask> download_mod_description(bool dry_run = false);
    std::shared_ptr<BackgroundTask> prepare_and_check(const nlohmann::json& document);
    std::shared_ptr<BackgroundTask> sync_all(bool seed);
    std::shared_ptr<BackgroundTask> sync_launcher(bool seed = false);
    std::shared_ptr<BackgroundTask> prepare_all();
    // Publishing: new torrents for the selected mods and the launcher record
    // that changed on disk; prompt answers the confirmation.
    std::shared_ptr<BackgroundTask> make_torrent(YesNoPrompt prompt);
    static std::shared_ptr<BackgroundTask> query_servers(const TaskContext& tasks,
                                                         const std::vector<Server>& servers);
    // Makes the mod folder a link to the copy at real_location; prompt answers
    // the question before a folder that is not empty is deleted.
    static std::shared_ptr<BackgroundTask> symlink_mod(const TaskContext& tasks,
                                                       const std::string& mod_folder,
                                                       const std::string& real_location,
                                                       YesNoPrompt prompt);

    void on_prepare_and_check_resolve(CheckResult result);
    // Marks the element the sync has just completed, if the progress names one.
    void on_sync_all_progress(const SyncProgress& progress, double percentage);

  private:
    template <TaskProtocol P>
    static std::shared_ptr<BackgroundTask> start(const TaskContext& tasks,
                                                 const typename P::Args& args,
                                                 TypedHandlers<P> handlers = {}) {
        static_assert(StartedTasks::contains<P>, "a starter starts only the tasks it lists");
        return start_typed_task<P>(tasks, args, std::move(handlers));
    }
    std::shared_ptr<BackgroundTask> start_sync(const std::vector<Mod>& elements, bool seed);

    Settings& settings_;
    TaskContext tasks_;
    std::vector<Mod> mods_;
    std::optional<Mod> launcher_;
    std::vector<Server> servers_;
    nlohmann::json teamspeak_;
    std::optional<bool> battleye_;
};

}  // namespace veltmark
