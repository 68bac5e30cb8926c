#pragma once
// The "prepare_all" task: every mod folder made ready, and for each mod that
// has none, copies found elsewhere on disk offered to the player, who answers
// through the task's pipe whether to link one, copy one, search another
// directory or have the rest downloaded.
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sync/message_handler.h"
#include "sync/mod.h"
#include "tasks/connection_wrapper.h"

namespace veltmark {

class Preparer {
  public:
    // The directories searched when the player named none.
    using LocationsSource = std::function<std::vector<std::string>()>;

    static constexpr std::chrono::milliseconds LOOP_INTERVAL{100};

    // mods: the mods to prepare; all_mods: those of every server, whose folders
    // are never offered for another mod.
    Preparer(ConnectionWrapper& connection, std::vector<Mod> mods, std::vector<Mod> all_mods,
             std::string mods_directory, LocationsSource default_locations);

    // Runs once. Readies every folder, then asks until no mod is missing and
    // no answer is awaited, and resolves with null. An AdminRequiredError while
    // readying, or a "terminate" command, ends it with a reject {"msg"}; any
    // other failure is thrown. Ends without a message when the pipe breaks.
    void run();

  private:
    void find_mods_and_ask(const std::optional<std::vector<std::string>>& locations = std::nullopt);
    void on_mod_reuse(const nlohmann::json& params);
    void on_mod_search(const nlohmann::json& params);
    void on_terminate();
    const Mod& find_mod(const std::string& foldername) const;
    void strike(const std::string& foldername);
    void say(const std::string& text);

    ConnectionWrapper& connection_;
    MessageHandler messages_;
    std::vector<Mod> mods_;
    std::vector<Mod> all_mods_;
    std::string mods_directory_;
    LocationsSource default_locations_;
    std::vector<std::string> missing_;  // folder names, in the order of the mods
    int pending_answers_ = 0;
    bool termination_requested_ = false;
};

// args: the mods to prepare, all mods of all servers, the mods directory.
// The default search location is the Arma 3 folder.
void prepare_all(ConnectionWrapper& connection, const nlohmann::json& args);

}  // namespace veltmark
