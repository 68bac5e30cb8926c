#include "publish/metadata_update.h"

#include <nlohmann/json.hpp>

namespace veltmark {

namespace {

using ordered = nlohmann::ordered_json;

void stamp_mods(ordered& list, const std::string& foldername, const std::string& timestamp) {
    if (!list.is_array()) return;
    for (auto& map : list)
        if (map.is_object() && map.value("foldername", ordered()) == foldername)
            map["torrent-timestamp"] = timestamp;
}

void stamp_servers(ordered& servers, const std::string& foldername, const std::string& timestamp) {
    if (!servers.is_array()) return;
    for (auto& server : servers)
        if (server.is_object() && server.contains("mods"))
            stamp_mods(server["mods"], foldername, timestamp);
}

}  // namespace

std::string update_metadata_json(const std::string& document,
                                 const std::vector<CreationRecord>& records,
                                 const LauncherVersionReader& launcher_version) {
    ordered data = ordered::parse(document);
    for (const CreationRecord& record : records) {
        const std::string& folder = record.mod.foldername;
        if (data.contains("mods")) stamp_mods(data["mods"], folder, record.timestamp);
        if (data.contains("launcher") && data["launcher"].is_object() &&
            data["launcher"].value("foldername", ordered()) == folder) {
            data["launcher"]["torrent-timestamp"] = record.timestamp;
            data["launcher"]["version"] = launcher_version(record.mod);
        }
        if (data.contains("servers")) stamp_servers(data["servers"], folder, record.timestamp);
        if (data.contains("hidden_servers"))
            stamp_servers(data["hidden_servers"], folder, record.timestamp);
    }
    return data.dump(4, ' ', true);
}

}  // namespace veltmark
