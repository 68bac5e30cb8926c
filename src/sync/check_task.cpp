/*
 * Turns a metadata document into mod, launcher and server records for the checkmods task and
 * answers through the connection. prepare_and_check first validates the whole document, sending a
 * reject on MetadataError, then parses each section; a MetadataRejected thrown by a parser means
 * that parser has already sent its reject. The selection marks and the developer mods filter are
 * applied to the base mods and to each server's mods, and only then is every remaining record's
 * completeness judged. to_json and from_json carry the CheckResult across the connection.
 */
#include "sync/check_task.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "config/devmode.h"
#include "sync/metadata_parsing.h"
#include "sync/metadata_validation.h"
#include "utils/paths.h"

namespace veltmark {

namespace {

// Only ever sets the flag: a mod already selected stays selected even when its folder name is not
// in the list.
void mark_selected(std::vector<Mod>& mods, const std::vector<std::string>& selected) {
    for (auto& m : mods)
        if (std::find(selected.begin(), selected.end(), m.foldername) != selected.end())
            m.selected = true;
}

}  // namespace

// A mod survives when its full_name starts with some prefix (rfind at position 0); with prefixes
// {"@Core"}, "@CoreMods" stays and "@Extra" goes. The early return matters: with no prefixes
// none_of is true for every mod and all would be erased.
void apply_mods_filter(std::vector<Mod>& mods, const std::vector<std::string>& prefixes) {
    if (prefixes.empty()) return;
    std::erase_if(mods, [&](const Mod& m) {
        return std::none_of(prefixes.begin(), prefixes.end(),
                            [&](const std::string& p) { return m.full_name.rfind(p, 0) == 0; });
    });
}

void to_json(nlohmann::json& j, const CheckResult& result) {
    j = {{"msg", result.msg},
         {"mods", result.mods},
         {"launcher", result.launcher ? nlohmann::json(*result.launcher) : nlohmann::json()},
         {"servers", result.servers},
         {"teamspeak", result.teamspeak},
         {"battleye", result.battleye ? nlohmann::json(*result.battleye) : nlohmann::json()}};
}

// contains is checked before indexing because j is const; when the key is absent none is bound
// instead, so a missing and a null launcher or battleye both give nullopt.
void from_json(const nlohmann::json& j, CheckResult& result) {
    const nlohmann::json none;
    result.msg = j.value("msg", "");
    result.mods = j.value("mods", nlohmann::json::array()).get<std::vector<Mod>>();
    const nlohmann::json& launcher = j.contains("launcher") ? j["launcher"] : none;
    result.launcher = launcher.is_null() ? std::nullopt : std::optional<Mod>(launcher.get<Mod>());
    result.servers = j.value("servers", nlohmann::json::array()).get<std::vector<Server>>();
    result.teamspeak = j.value("teamspeak", nlohmann::json());
    const nlohmann::json& battleye = j.contains("battleye") ? j["battleye"] : none;
    result.battleye = battleye.is_null() ? std::nullopt : std::optional<bool>(battleye.get<bool>());
}

// Only string entries of mods_filter become prefixes; other values are skipped. With the default
// empty array the list stays empty and every mod is kept.
CheckTaskEnvironment check_task_environment(const CoreContext& context) {
    std::vector<std::string> prefixes;
    for (const auto& prefix : context.overrides.get_mods_filter(nlohmann::json::array()))
        if (prefix.is_string()) prefixes.push_back(prefix.get<std::string>());
    return {context.folders.metadata_directory(), std::move(prefixes),
            torrent_url_base(context.overrides, context.config),
            teamspeak::system_environment(context.overrides, context.environment)};
}

void prepare_and_check(ConnectionWrapper& connection, const std::string& mods_dir,
                       const std::string& launcher_dir, nlohmann::json document,
                       const std::vector<std::string>& selected,
                       const CheckTaskEnvironment& environment) {
    std::optional<Mod> launcher;
    std::vector<Mod> mods;
    std::vector<Server> servers;
    nlohmann::json teamspeak;
    std::optional<bool> battleye;
    try {
        check_metadata_document(document);
    } catch (const MetadataError& e) {
        spdlog::error("ModManager: The metadata does not fit: {}", e.what());
        connection.reject({{"msg", e.what()}});
        return;
    }
    try {
        const std::string& url_base = environment.torrent_url_base;
        launcher = parse_launcher_data(connection, document, launcher_record_parent(launcher_dir),
                                       url_base);
        mods = parse_mods_data(connection, document, mods_dir, url_base);
        servers = parse_servers_data(connection, document, mods_dir, url_base);
        merge_mods_of_one_folder(connection, mods, servers);
        teamspeak = parse_teamspeak_data(connection, document);
        battleye = parse_battleye_data(connection, document);
    } catch (const MetadataRejected&) {
        return;  // its reject has been sent
    }

    // server_mods is a local copy, so marks reach the server only through set_mods.
    mark_selected(mods, selected);
    for (auto& server : servers) {
        auto server_mods = server.get_mods();
        mark_selected(server_mods, selected);
        server.set_mods(std::move(server_mods));
    }
    // Filtering follows marking, so a selected mod can still be dropped here; it then takes no
    // part in the judging below.
    if (const auto& prefixes = environment.mods_filter; !prefixes.empty()) {
        apply_mods_filter(mods, prefixes);
        for (auto& server : servers) {
            auto server_mods = server.get_mods();
            apply_mods_filter(server_mods, prefixes);
            server.set_mods(std::move(server_mods));
        }
    }

    connection.progress({{"msg", "Checking mods"}}, 0.0);
    const std::string& metadata_directory = environment.metadata_directory;
    if (launcher) launcher->is_complete(metadata_directory, environment.teamspeak);
    // The launcher, each server's mods and the base mods are all judged against the same metadata
    // directory and TeamSpeak environment.
    for (auto& server : servers)
        for (auto& m : server.mods) m.is_complete(metadata_directory, environment.teamspeak);
    for (auto& m : mods) m.is_complete(metadata_directory, environment.teamspeak);

    // Reached only on success; the two earlier returns have each already answered with a reject.
    connection.resolve(CheckResult{"Checking mods finished", std::move(mods), std::move(launcher),
                                   std::move(servers), std::move(teamspeak), battleye});
}

}  // namespace veltmark
