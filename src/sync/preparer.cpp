/*
 * Runs the prepare_all task: readies every mod folder, lists the mods still without one, and
 * trades questions and answers with the launcher until none is missing. run owns the loop, and
 * MessageHandler calls on_mod_reuse, on_mod_search and on_terminate from inside handle_messages.
 * Those handlers change missing_ and pending_answers_, which together decide when the loop ends.
 * prepare_all holds the mods directory's lock around all of it.
 */
#include "sync/preparer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

#include "game/arma.h"
#include "platform/junction.h"
#include "sync/admin_required_error.h"
#include "sync/finder.h"
#include "sync/mod_folders.h"
#include "sync/mods_folder_lock.h"
#include "sync/symlink_mod.h"
#include "sync/tree_copy.h"
#include "tasks/message_names.h"
#include "utils/paths.h"

namespace veltmark {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// A link counts even when its target is gone.
bool path_exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

std::optional<std::string> optional_text(const json& j, const char* key) {
    const auto it = j.find(key);
    // A missing key and a JSON null both mean no text; any other non-string value makes get throw.
    if (it == j.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();
}

void put_optional_text(json& j, const char* key, const std::optional<std::string>& text) {
    // The key is always written, as null when there is no text.
    j[key] = text ? json(*text) : json();
}

}  // namespace

void to_json(json& j, const ModFound& question) {
    j = {{"mod_name", question.mod_name}, {"locations", question.locations}};
}

void from_json(const json& j, ModFound& question) {
    question.mod_name = j.at("mod_name").get<std::string>();
    question.locations = j.at("locations").get<std::vector<std::string>>();
}

void to_json(json& j, const ModReuse& answer) {
    j = {{"mod_name", answer.mod_name}, {"action", answer.action}};
    put_optional_text(j, "location", answer.location);
}

void from_json(const json& j, ModReuse& answer) {
    answer.mod_name = j.at("mod_name").get<std::string>();
    answer.action = j.at("action").get<std::string>();
    answer.location = optional_text(j, "location");
}

void to_json(json& j, const ModSearch& answer) {
    j = {{"action", answer.action}};
    put_optional_text(j, "location", answer.location);
}

void from_json(const json& j, ModSearch& answer) {
    answer.action = j.at("action").get<std::string>();
    answer.location = optional_text(j, "location");
}

Preparer::Preparer(ConnectionWrapper& connection, std::vector<Mod> mods, std::vector<Mod> all_mods,
                   std::string mods_directory, std::string home, LocationsSource default_locations)
    : connection_(connection),
      messages_(connection, "Preparer"),
      mods_(std::move(mods)),
      all_mods_(std::move(all_mods)),
      mods_directory_(std::move(mods_directory)),
      home_(std::move(home)),
      default_locations_(std::move(default_locations)) {
    // Each handler converts its params through the from_json functions above, so a missing
    // mod_name or action throws before the handler body runs.
    messages_.bind_message(MOD_REUSE_COMMAND,
                           [this](const json& params) { on_mod_reuse(params.get<ModReuse>()); });
    messages_.bind_message(MOD_SEARCH_COMMAND,
                           [this](const json& params) { on_mod_search(params.get<ModSearch>()); });
    messages_.bind_message(message::TERMINATE, [this](const json&) { on_terminate(); });
}

void Preparer::run() {
    missing_.clear();
    spdlog::info("Preparer: Checking for missing mods.");
    try {
        // Every mod's folder is readied, the optional unselected ones included, before those are
        // dropped from mods_ below.
        for (const Mod& mod : mods_) prepare_mod_directory(mod.get_full_path());
        std::erase_if(mods_, [](const Mod& mod) { return mod.optional && !mod.selected; });
        for (const Mod& mod : mods_) {
            if (path_exists(mod.get_full_path())) continue;
            // Two mods with the same folder name are listed only once.
            if (std::find(missing_.begin(), missing_.end(), mod.foldername) == missing_.end())
                missing_.push_back(mod.foldername);
        }
    } catch (const AdminRequiredError& e) {
        connection_.reject({{"msg", e.what()}});
        return;
    }

    // pending_answers_ counts questions sent and not yet answered: each MOD_FOUND_QUESTION adds
    // one, and each answer takes one away.
    pending_answers_ = 0;
    if (!missing_.empty()) find_mods_and_ask();

    while (!missing_.empty() || pending_answers_ > 0) {
        // The missing-mods question goes out only when no other question is open. Example: A and B
        // are missing and a copy of A is found, so pending is 1 and nothing is sent. The answer
        // "use" for A brings it to 0 and strikes A, and the next pass sends [B]. "download" then
        // empties missing_ and the loop ends.
        if (pending_answers_ <= 0) {
            messages_.send_message(MISSING_MODS_QUESTION, missing_);
            ++pending_answers_;
        }
        messages_.handle_messages();
        if (termination_requested_) {
            connection_.reject({{"msg", "Termination requested by parent"}});
            return;
        }
        // Without a parent nobody will ever answer: the pipe tells.
        connection_.ping();
        if (connection_.broken_pipe()) {
            spdlog::error("Preparer: The launcher is gone. Stopping.");
            return;
        }
        std::this_thread::sleep_for(LOOP_INTERVAL);
    }
    connection_.resolve(nullptr);
}

void Preparer::find_mods_and_ask(const std::optional<std::vector<std::string>>& locations) {
    say("Searching for missing mods on disk...");
    // default_locations_ is called only when no locations were given, which happens on the first
    // search made by run.
    const FinderResult found = find_mods(mods_directory_, missing_, all_mods_,
                                         locations ? *locations : default_locations_(), home_);
    for (const std::string& name : missing_) {
        const auto proposals = found.find(name);
        // A mod with no copy found gets no question here; it stays in missing_ for the
        // missing-mods question.
        if (proposals == found.end()) continue;
        messages_.send_message(MOD_FOUND_QUESTION, ModFound{name, proposals->second});
        ++pending_answers_;
    }
}

void Preparer::on_mod_reuse(const ModReuse& answer) {
    // The count drops before the action is checked, so an unknown action or a missing location
    // still counts as an answer.
    --pending_answers_;
    const std::string& name = answer.mod_name;
    // find_mod looks only in mods_, after the optional unselected mods were removed.
    const Mod& mod = find_mod(name);
    const std::string& action = answer.action;
    if (action == "use") {
        const std::string location = location_of(answer);
        spdlog::info("Message: Mod reuse: symlink, mod: {}", name);
        const std::string word = platform::directory_link_word();
        say("Creating " + word + " for mod " + name + "...");
        symlink_mod(mod.get_full_path(), location, [this](const YesNoQuestion& question) {
            return ask_yes_no(messages_, question);
        });
        say("Creating " + word + " for mod " + name + " finished!");
        strike(name);
    } else if (action == "copy") {
        const std::string location = location_of(answer);
        spdlog::info("Message: Mod reuse: copy, mod: {}", name);
        say("Copying mod " + name + "...");
        copy_tree(location, mod.get_full_path());
        // The copied folder goes through the same readying as at the start, which makes its
        // content writable.
        prepare_mod_directory(mod.get_full_path());
        say("Copying mod " + name + " finished!");
        strike(name);
    } else if (action == "discard") {
        spdlog::info("Message: Mod reuse: discard, mod: {}", name);
        // Not the answer to a question: the search dialog that sent it is still open.
        ++pending_answers_;
        strike(name);
    } else if (action == "ignore") {
        // The mod stays missing and is listed again in the next missing-mods question.
        spdlog::info("Message: Mod reuse: ignore, mod: {}", name);
    } else {
        throw std::invalid_argument("Unknown mod_reuse action: " + action);
    }
}

void Preparer::on_mod_search(const ModSearch& answer) {
    --pending_answers_;
    const std::string& action = answer.action;
    if (action == "download") {
        spdlog::info("Message: Mod search: download all");
        // Emptying missing_ ends the loop once no other answer is awaited, and run then resolves.
        missing_.clear();
    } else if (action == "search") {
        if (!answer.location) throw std::invalid_argument("mod_search: search without a location");
        const std::string location = *answer.location;
        spdlog::info("Message: Mod search: search in {}", location);
        // The count was lowered first, so if nothing is found in that location pending is 0 and
        // the loop sends the missing-mods question again.
        find_mods_and_ask(std::vector<std::string>{location});
    } else {
        throw std::invalid_argument("Unknown mod_search action: " + action);
    }
}

void Preparer::on_terminate() {
    spdlog::info("Preparer: Termination requested by parent");
    termination_requested_ = true;
}

std::string Preparer::location_of(const ModReuse& answer) {
    if (!answer.location)
        throw std::invalid_argument("mod_reuse: " + answer.action + " without a location");
    return *answer.location;
}

const Mod& Preparer::find_mod(const std::string& foldername) const {
    for (const Mod& mod : mods_)
        if (mod.foldername == foldername) return mod;
    throw std::invalid_argument("Could not find mod " + foldername);
}

void Preparer::strike(const std::string& foldername) {
    // Removes every occurrence of the name; a name not in the list changes nothing.
    std::erase(missing_, foldername);
}

void Preparer::say(const std::string& text) {
    connection_.progress({{"msg", text}, {"log", json::array()}}, 0.0);
}

void prepare_all(ConnectionWrapper& connection, std::vector<Mod> mods, std::vector<Mod> all_mods,
                 std::string mods_directory, const CoreContext& context) {
    // Only mods_directory is locked, and the lock is held until this function returns, which
    // covers the whole of run.
    std::optional<ModsFolderLock> lock;
    try {
        lock = ModsFolderLock::take({mods_directory});
    } catch (const ModsFolderBusy& e) {
        spdlog::error("Preparer: {}", e.what());
        // When the folder is busy, the task is rejected with the busy text and the preparer never
        // starts.
        connection.reject({{"msg", e.what()}});
        return;
    }
    // The game is looked for only when the player's search names no folder.
    std::optional<Arma> game;
    Preparer preparer(connection, std::move(mods), std::move(all_mods), std::move(mods_directory),
                      get_user_home_directory(context.environment), [&] {
                          // The game is detected at most once: the lambda holds game by reference,
                          // and game outlives preparer.
                          if (!game) game.emplace(ArmaSources::of_this_system(context));
                          return get_mod_locations(*game);
                      });
    preparer.run();
}

}  // namespace veltmark
