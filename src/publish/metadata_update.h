#pragma once
// The master server's metadata.json with the new torrents of a publication.
#include <functional>
#include <string>
#include <vector>

#include "sync/mod.h"

namespace veltmark {

// One torrent made for publication.
struct CreationRecord {
    Mod mod;
    std::string torrent_path;  // the local .torrent file
    std::string file_name;     // "<folder>-<timestamp>.torrent"
    std::string timestamp;     // the torrent timestamp text
};

// The new launcher version of the launcher record's folder.
using LauncherVersionReader = std::function<std::string(const Mod& launcher)>;

// The document with each record's folder given its new "torrent-timestamp"
// in "mods", in the mods of every server of "servers" and "hidden_servers",
// and in "launcher" (with its "version" read afresh). Keys keep their order;
// written with 4 spaces of indentation and non-ASCII characters escaped, with
// no line break at the end. Throws nlohmann::json::exception for a document
// that is no JSON.
std::string update_metadata_json(const std::string& document,
                                 const std::vector<CreationRecord>& records,
                                 const LauncherVersionReader& launcher_version);

}  // namespace veltmark
