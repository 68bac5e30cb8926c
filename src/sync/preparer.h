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

// The preparer's questions, sent through MessageHandler::send_message, and the
// commands that answer them.
inline constexpr const char* MOD_FOUND_QUESTION = "mod_found_action";  // params: ModFound
inline constexpr const char* MISSING_MODS_QUESTION = "missing_mods";   // params: folder names
inline constexpr const char* MOD_REUSE_COMMAND = "mod_reuse";          // params: ModReuse
inline constexpr const char* MOD_SEARCH_COMMAND = "mod_search";        // params: ModSearch

// Copies of a missing mod found on disk.
struct ModFound {
    std::string mod_name;
    std::vector<std::string> locations;
};
// The player's choice for one mod: "use" (link) or "copy" the location,
// "ignore" the copies, or "discard" the mod (its location was set by hand).
struct ModReuse {
    std::string mod_name;
    std::optional<std::string> location;  // for "use" and "copy"
    std::string action;
};
// The player's choice for the missing mods: "search" the location, or "download".
struct ModSearch {
    std::string action;
    std::optional<std::string> location;  // for "search"
};
void to_json(nlohmann::json& j, const ModFound& question);
void from_json(const nlohmann::json& j, ModFound& question);
void to_json(nlohmann::json& j, const ModReuse& answer);
void from_json(const nlohmann::json& j, ModReuse& answer);
void to_json(nlohmann::json& j, const ModSearch& answer);
void from_json(const nlohmann::json& j, ModSearch& answer);

class Preparer {
  public:
    // The directories searched when the player named none.
    using LocationsSource = std::function<std::vector<std::string>()>;

    static constexpr std::chrono::milliseconds LOOP_INTERVAL{100};

    // mods: the mods to prepare; all_mods: those of every server, whose folders
    // are never offered for another mod; nor is home, the user's home folder.
    Preparer(ConnectionWrapper& connection, std::vector<Mod> mods, std::vector<Mod> all_mods,
             std::string mods_directory, std::string home, LocationsSource default_locations);

    // Runs once. Readies every folder, then asks until no mod is missing and
    // no answer is awaited, and resolves with null. An AdminRequiredError while
    // readying, or a "terminate" command, ends it with a reject {"msg"}; any
    // other failure is thrown. Ends without a message when the pipe breaks.
    void run();

  private:
    void find_mods_and_ask(const std::optional<std::vector<std::string>>& locations = std::nullopt);
    void on_mod_reuse(const ModReuse& answer);
    void on_mod_search(const ModSearch& answer);
    static std::string location_of(const ModReuse& answer);
    void on_terminate();
    const Mod& find_mod(const std::string& foldername) const;
    void strike(const std::string& foldername);
    void say(const std::string& text);

    ConnectionWrapper& connection_;
    MessageHandler messages_;
    std::vector<Mod> mods_;
    std::vector<Mod> all_mods_;
    std::string mods_directory_;
    std::string home_;
    LocationsSource default_locations_;
    std::vector<std::string> missing_;  // folder names, in the order of the mods
    int pending_answers_ = 0;
    bool termination_requested_ = false;
};

// The task "prepare_all": the mods to prepare, all mods of all servers, the
// mods directory. The default search location is the Arma 3 folder that the
// context finds.
void prepare_all(ConnectionWrapper& connection, std::vector<Mod> mods, std::vector<Mod> all_mods,
                 std::string mods_directory, const CoreContext& context);

}  // namespace veltmark
