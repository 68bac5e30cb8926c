#pragma once
// Turning the master server's metadata document into records, and the
// addresses of the mods' torrent files.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/devmode.h"
#include "config/launcher_config.h"
#include "sync/mod.h"
#include "sync/server.h"
#include "tasks/connection_wrapper.h"

namespace veltmark {

// Thrown by a parsing function after it has sent its reject; what() is the
// reject's text. The task that parses ends without sending anything more.
class MetadataRejected : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "http://" + domain + torrents path + "/", the overrides launcher_domain and
// torrents_path taking precedence over the configuration.
std::string torrent_url_base(const Devmode& overrides, const LauncherConfig& config);

// base + foldername + "-" + timestamp text + ".torrent"
std::string mod_torrent_url(const std::string& base, const std::string& foldername,
                            const std::string& timestamp_text);

// Replaces the map's "torrent-timestamp" by its date-time (ISO 8601 UTC text),
// sets its "torrent_url" and builds the record. Throws std::invalid_argument
// for a missing or unusable "foldername" or "torrent-timestamp".
Mod convert_metadata_to_mod(nlohmann::json& mod_map, const std::string& url_base);

// The parsers change the document's mod maps in place, as convert_metadata_to_mod
// does; give them a copy. A refusal sends a reject and throws MetadataRejected.

// The launcher record syncs into this sub-folder of the launcher directory,
// which the launcher keeps for it alone: whatever the metadata names the
// record, it never reaches config.json, mods_metadata, the logs or the caches
// beside it.
inline constexpr const char* LAUNCHER_RECORD_FOLDER = "launcher_update";
// launcher_directory / LAUNCHER_RECORD_FOLDER
std::string launcher_record_parent(const std::string& launcher_directory);

// The launcher record (its parent_location launcher_dir), or nothing when the
// document has no "launcher".
std::optional<Mod> parse_launcher_data(ConnectionWrapper& connection, nlohmann::json& document,
                                       const std::string& launcher_dir,
                                       const std::string& url_base);

// The mods of the map's "mods" list (none when absent), in order.
std::vector<Mod> parse_mods_data(ConnectionWrapper& connection, nlohmann::json& map,
                                 const std::string& mods_dir, const std::string& url_base);

// The servers in order, each with its own mods.
std::vector<Server> parse_servers_data(ConnectionWrapper& connection, nlohmann::json& document,
                                       const std::string& mods_dir, const std::string& url_base);

// One folder holds one torrent. The base mods and a server's mods meet in one
// sync: a record whose folder an earlier one names with the same torrent is
// dropped (within the base mods, within one server's mods, and a server's mod
// that the base mods hold); two different torrents for one folder send a
// reject naming the folder and both torrents, and throw MetadataRejected.
// Folder names are compared with letter case ignored, as a disk may do.
void merge_mods_of_one_folder(ConnectionWrapper& connection, std::vector<Mod>& mods,
                              std::vector<Server>& servers);

// The map's "teamspeak" value (an address or a list of them), or null.
nlohmann::json parse_teamspeak_data(ConnectionWrapper& connection, const nlohmann::json& map);
// The map's "battleye" switch, or nothing.
std::optional<bool> parse_battleye_data(ConnectionWrapper& connection, const nlohmann::json& map);

}  // namespace veltmark
