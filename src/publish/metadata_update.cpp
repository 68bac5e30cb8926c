/*
 * Rewrites the master server's metadata document for a publication. It parses the text into a JSON
 * tree that keeps key order, stamps each record's folder wherever a mod map names it, and writes
 * the tree back. A Stamp binds one record's folder, timestamp and optional digest. stamp_mods and
 * stamp_servers walk the top-level mod list and the server lists and apply the Stamp to matching
 * maps, while the launcher map is matched directly and also gets its version. A signed publication
 * then runs a second pass through for_each_mod_map to fill in digests from the server's torrents,
 * and sets the publication time.
 */
#include "publish/metadata_update.h"

#include <spdlog/spdlog.h>

#include <map>
#include <nlohmann/json.hpp>

#include "json/json_reader.h"
#include "sync/metadata_freshness.h"

namespace veltmark {

namespace {

using ordered = nlohmann::ordered_json;

// The new torrent of a folder: its timestamp, and its digest when signed.
struct Stamp {
    // These are references, not copies: a Stamp must not outlive the record and the local digest
    // it is built from, which holds because both live for one loop pass in update_metadata_json.
    const std::string& foldername;
    const std::string& timestamp;
    const std::optional<std::string>& sha256;

    // Sets the timestamp, then either writes the digest or erases the old one, so a restamped map
    // never keeps the digest of the torrent it replaced.
    void apply(ordered& map) const {
        map["torrent-timestamp"] = timestamp;
        if (sha256)
            map[TORRENT_SHA256_KEY] = *sha256;
        else
            map.erase(TORRENT_SHA256_KEY);
    }
    // Compares as JSON, so a map with no foldername (null) or a non-string one never matches the
    // record's folder.
    bool names(const ordered& map) const {
        return map.is_object() && map.value("foldername", ordered()) == foldername;
    }
};

// A non-array list is left as it is rather than treated as an error; every object map whose folder
// matches is stamped, duplicates included.
void stamp_mods(ordered& list, const Stamp& stamp) {
    if (!list.is_array()) return;
    for (auto& map : list)
        if (stamp.names(map)) stamp.apply(map);
}

// Servers that are not objects or have no "mods" key are skipped.
void stamp_servers(ordered& servers, const Stamp& stamp) {
    if (!servers.is_array()) return;
    for (auto& server : servers)
        if (server.is_object() && server.contains("mods")) stamp_mods(server["mods"], stamp);
}

// Every mod map of the document, the launcher's included.
void for_each_mod_map(ordered& data, const std::function<void(ordered&)>& visit) {
    // Non-object entries are skipped so the visitor only ever sees maps.
    auto visit_list = [&](ordered& list) {
        if (!list.is_array()) return;
        for (auto& map : list)
            if (map.is_object()) visit(map);
    };
    if (data.contains("mods")) visit_list(data["mods"]);
    // The launcher is visited only when it is an object, as a single map rather than a list.
    if (data.contains("launcher") && data["launcher"].is_object()) visit(data["launcher"]);
    for (const char* key : {"servers", "hidden_servers"}) {
        if (!data.contains(key) || !data[key].is_array()) continue;
        for (auto& server : data[key])
            if (server.is_object() && server.contains("mods")) visit_list(server["mods"]);
    }
}

// Gives each map without a digest that of its torrent on the server.
void name_published_torrents(ordered& data, const PublishedTorrentReader& read) {
    // A mod listed in several places is read once.
    std::map<std::string, std::optional<std::string>> digests;
    // Maps that already carry a digest, including those just stamped, are left alone. A file name
    // is built only when foldername and torrent-timestamp are both strings: folder "core" with
    // timestamp "T1" gives "core-T1.torrent".
    for_each_mod_map(data, [&](ordered& map) {
        if (map.contains(TORRENT_SHA256_KEY)) return;
        const ordered folder = map.value("foldername", ordered());
        const ordered timestamp = map.value("torrent-timestamp", ordered());
        if (!folder.is_string() || !timestamp.is_string()) return;
        const std::string name =
            folder.get<std::string>() + "-" + timestamp.get<std::string>() + ".torrent";
        // try_emplace stores an empty digest on first sight, so a torrent missing from the server
        // is read once and warned about once, and every later map naming it also stays without a
        // digest.
        auto [known, added] = digests.try_emplace(name);
        if (added) {
            if (const std::optional<std::string> bytes = read(name))
                known->second = torrent_sha256(*bytes);
            else
                spdlog::warn("update_metadata_json: {} is not on the server; no digest names it",
                             name);
        }
        if (known->second) map[TORRENT_SHA256_KEY] = *known->second;
    });
}

}  // namespace

std::string update_metadata_json(const std::string& document,
                                 const std::vector<CreationRecord>& records,
                                 const LauncherVersionReader& launcher_version,
                                 const std::optional<SignedPublication>& signing) {
    ordered data = read_ordered_json(document, METADATA_LIMITS);
    for (const CreationRecord& record : records) {
        std::optional<std::string> sha256;
        // Only when signing is the digest taken from the record's own torrent bytes; unsigned,
        // sha256 stays empty and apply erases any digest already in the map.
        if (signing) sha256 = torrent_sha256(record.mod.torrent_content);
        const Stamp stamp{record.mod.foldername, record.timestamp, sha256};
        if (data.contains("mods")) stamp_mods(data["mods"], stamp);
        // The launcher's version is re-read only when its foldername matches a record.
        if (data.contains("launcher") && stamp.names(data["launcher"])) {
            stamp.apply(data["launcher"]);
            data["launcher"]["version"] = launcher_version(record.mod);
        }
        if (data.contains("servers")) stamp_servers(data["servers"], stamp);
        if (data.contains("hidden_servers")) stamp_servers(data["hidden_servers"], stamp);
    }
    // The backfill runs after every record is stamped, so only maps this publication did not touch
    // are read from the server.
    if (signing && data.is_object()) {
        if (signing->published_torrent) name_published_torrents(data, signing->published_torrent);
        // The publication time is computed from a fresh parse of the original text, not from the
        // stamped tree.
        data[PUBLISHED_KEY] = next_publication_time(nlohmann::json::parse(document), signing->now);
    }
    // An indent of 4 with ensure_ascii set escapes non-ASCII characters; dump adds no trailing
    // newline.
    return data.dump(4, ' ', true);
}

}  // namespace veltmark
