#include "sync/check_task.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "config/devmode.h"
#include "sync/metadata_parsing.h"
#include "utils/paths.h"

namespace veltmark {

namespace {

void mark_selected(std::vector<Mod>& mods, const std::vector<std::string>& selected) {
    for (auto& m : mods)
        if (std::find(selected.begin(), selected.end(), m.foldername) != selected.end())
            m.selected = true;
}

}  // namespace

void apply_mods_filter(std::vector<Mod>& mods, const std::vector<std::string>& prefixes) {
    if (prefixes.empty()) return;
    std::erase_if(mods, [&](const Mod& m) {
        return std::none_of(prefixes.begin(), prefixes.end(),
                            [&](const std::string& p) { return m.full_name.rfind(p, 0) == 0; });
    });
}

CheckTaskEnvironment system_check_task_environment() {
    std::vector<std::string> prefixes;
    for (const auto& prefix : devmode().get_mods_filter(nlohmann::json::array()))
        if (prefix.is_string()) prefixes.push_back(prefix.get<std::string>());
    return {launcher_folders().metadata_directory(), std::move(prefixes)};
}

void prepare_and_check_mods(ConnectionWrapper& connection, const nlohmann::json& args,
                            const CheckTaskEnvironment& environment) {
    const std::string mods_dir = args.at(0).get<std::string>();
    const std::string launcher_dir = args.at(1).get<std::string>();
    nlohmann::json document = args.at(2);
    const auto selected = args.at(3).get<std::vector<std::string>>();

    std::optional<Mod> launcher;
    std::vector<Mod> mods;
    std::vector<Server> servers;
    nlohmann::json teamspeak;
    std::optional<bool> battleye;
    try {
        launcher = parse_launcher_data(connection, document, launcher_dir);
        mods = parse_mods_data(connection, document, mods_dir);
        servers = parse_servers_data(connection, document, mods_dir);
        teamspeak = parse_teamspeak_data(connection, document);
        battleye = parse_battleye_data(connection, document);
    } catch (const MetadataRejected&) {
        return;  // its reject has been sent
    }

    mark_selected(mods, selected);
    for (auto& server : servers) {
        auto server_mods = server.get_mods();
        mark_selected(server_mods, selected);
        server.set_mods(std::move(server_mods));
    }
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
    if (launcher) launcher->is_complete(metadata_directory);
    for (auto& server : servers)
        for (auto& m : server.mods) m.is_complete(metadata_directory);
    for (auto& m : mods) m.is_complete(metadata_directory);

    connection.resolve({{"msg", "Checking mods finished"},
                        {"mods", mods},
                        {"launcher", launcher ? nlohmann::json(*launcher) : nlohmann::json()},
                        {"servers", servers},
                        {"teamspeak", teamspeak},
                        {"battleye", battleye ? nlohmann::json(*battleye) : nlohmann::json()}});
}

void _prepare_and_check(ConnectionWrapper& connection, const nlohmann::json& args) {
    prepare_and_check_mods(connection, args, system_check_task_environment());
}

}  // namespace veltmark
