#pragma once
// The "checkmods" task: the metadata document turned into records, each
// record's completeness judged without hashing.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/teamspeak.h"
#include "sync/mod.h"
#include "sync/server.h"
#include "tasks/connection_wrapper.h"

namespace veltmark {

// Keeps the mods whose full name begins with one of the prefixes; an empty
// list of prefixes keeps everything.
void apply_mods_filter(std::vector<Mod>& mods, const std::vector<std::string>& prefixes);

// What the check task takes from its process besides its arguments.
struct CheckTaskEnvironment {
    // Where the mods' metadata files lie (LauncherFolders::metadata_directory).
    std::string metadata_directory;
    // The developer overrides' mods_filter; empty keeps every mod.
    std::vector<std::string> mods_filter;
    // Where the mods' torrents lie on the master server.
    std::string torrent_url_base;
    // Where the mods' TeamSpeak plug-ins are looked for.
    teamspeak::Environment teamspeak;
};

// The context's folders, developer overrides and environment.
CheckTaskEnvironment check_task_environment(const CoreContext& context);

// The resolve of the check: the records with their completeness judged.
struct CheckResult {
    std::string msg;
    std::vector<Mod> mods;  // the base mods
    std::optional<Mod> launcher;
    std::vector<Server> servers;
    nlohmann::json teamspeak;  // null, an address or a list of them
    std::optional<bool> battleye;
};
// Missing members read as empty; members of a wrong type throw.
void to_json(nlohmann::json& j, const CheckResult& result);
void from_json(const nlohmann::json& j, CheckResult& result);

// The task "prepare_and_check": the document parsed (the mods below the mods
// directory, the launcher record below launcher_record_parent of the launcher
// directory), the selected optional mods marked, every record judged;
// resolves with a CheckResult.
void prepare_and_check(ConnectionWrapper& connection, const std::string& mods_directory,
                       const std::string& launcher_directory, nlohmann::json document,
                       const std::vector<std::string>& selected_optional_mods,
                       const CheckTaskEnvironment& environment);

}  // namespace veltmark
