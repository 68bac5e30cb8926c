#include "sync/preparer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "sync/admin_required_error.h"
#include "sync/finder.h"
#include "sync/mod_folders.h"
#include "sync/symlink_mod.h"
#include "sync/tree_copy.h"

namespace veltmark {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// A link counts even when its target is gone.
bool path_exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

}  // namespace

Preparer::Preparer(ConnectionWrapper& connection, std::vector<Mod> mods, std::vector<Mod> all_mods,
                   std::string mods_directory, LocationsSource default_locations)
    : connection_(connection),
      messages_(connection, "Preparer"),
      mods_(std::move(mods)),
      all_mods_(std::move(all_mods)),
      mods_directory_(std::move(mods_directory)),
      default_locations_(std::move(default_locations)) {
    messages_.bind_message("mod_reuse", [this](const json& params) { on_mod_reuse(params); });
    messages_.bind_message("mod_search", [this](const json& params) { on_mod_search(params); });
    messages_.bind_message("terminate", [this](const json&) { on_terminate(); });
}

void Preparer::run() {
    missing_.clear();
    spdlog::info("Preparer: Checking for missing mods.");
    try {
        for (const Mod& mod : mods_) prepare_mod_directory(mod.get_full_path());
        std::erase_if(mods_, [](const Mod& mod) { return mod.optional && !mod.selected; });
        for (const Mod& mod : mods_) {
            if (path_exists(mod.get_full_path())) continue;
            if (std::find(missing_.begin(), missing_.end(), mod.foldername) == missing_.end())
                missing_.push_back(mod.foldername);
        }
    } catch (const AdminRequiredError& e) {
        connection_.reject({{"msg", e.what()}});
        return;
    }

    pending_answers_ = 0;
    if (!missing_.empty()) find_mods_and_ask();

    while (!missing_.empty() || pending_answers_ > 0) {
        if (pending_answers_ <= 0) {
            messages_.send_message("missing_mods", missing_);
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
    const FinderResult found = find_mods(mods_directory_, missing_, all_mods_,
                                         locations ? *locations : default_locations_());
    for (const std::string& name : missing_) {
        const auto proposals = found.find(name);
        if (proposals == found.end()) continue;
        messages_.send_message("mod_found_action",
                               {{"mod_name", name}, {"locations", proposals->second}});
        ++pending_answers_;
    }
}

void Preparer::on_mod_reuse(const json& params) {
    --pending_answers_;
    const std::string name = params.at("mod_name").get<std::string>();
    const Mod& mod = find_mod(name);
    const std::string action = params.at("action").get<std::string>();
    if (action == "use") {
        const std::string location = params.at("location").get<std::string>();
        spdlog::info("Message: Mod reuse: symlink, mod: {}", name);
        say("Creating junction for mod " + name + "...");
        symlink_mod(mod.get_full_path(), location);
        say("Creating junction for mod " + name + " finished!");
        strike(name);
    } else if (action == "copy") {
        const std::string location = params.at("location").get<std::string>();
        spdlog::info("Message: Mod reuse: copy, mod: {}", name);
        say("Copying mod " + name + "...");
        copy_tree(location, mod.get_full_path());
        prepare_mod_directory(mod.get_full_path());
        say("Copying mod " + name + " finished!");
        strike(name);
    } else if (action == "discard") {
        spdlog::info("Message: Mod reuse: discard, mod: {}", name);
        // Not the answer to a question: the search dialog that sent it is still open.
        ++pending_answers_;
        strike(name);
    } else if (action == "ignore") {
        spdlog::info("Message: Mod reuse: ignore, mod: {}", name);
    } else {
        throw std::invalid_argument("Unknown mod_reuse action: " + action);
    }
}

void Preparer::on_mod_search(const json& params) {
    --pending_answers_;
    const std::string action = params.at("action").get<std::string>();
    if (action == "download") {
        spdlog::info("Message: Mod search: download all");
        missing_.clear();
    } else if (action == "search") {
        const std::string location = params.at("location").get<std::string>();
        spdlog::info("Message: Mod search: search in {}", location);
        find_mods_and_ask(std::vector<std::string>{location});
    } else {
        throw std::invalid_argument("Unknown mod_search action: " + action);
    }
}

void Preparer::on_terminate() {
    spdlog::info("Preparer: Termination requested by parent");
    termination_requested_ = true;
}

const Mod& Preparer::find_mod(const std::string& foldername) const {
    for (const Mod& mod : mods_)
        if (mod.foldername == foldername) return mod;
    throw std::invalid_argument("Could not find mod " + foldername);
}

void Preparer::strike(const std::string& foldername) {
    std::erase(missing_, foldername);
}

void Preparer::say(const std::string& text) {
    connection_.progress({{"msg", text}, {"log", json::array()}}, 0.0);
}

void prepare_all(ConnectionWrapper& connection, const json& args) {
    Preparer preparer(connection, args.at(0).get<std::vector<Mod>>(),
                      args.at(1).get<std::vector<Mod>>(), args.at(2).get<std::string>(),
                      get_mod_locations);
    preparer.run();
}

}  // namespace veltmark
