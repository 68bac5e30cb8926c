#pragma once
// The master server's metadata.json with the new torrents of a publication.
#include <cstdint>
#include <functional>
#include <optional>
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
// no line break at the end. Throws JsonReadError for a document that is no
// JSON or is past the limits of metadata.json.
//
// The bytes of a torrent file already on the server, by file name; nothing
// when there is none.
using PublishedTorrentReader =
    std::function<std::optional<std::string>(const std::string& file_name)>;

// For a signed publication: when it is made (seconds since the epoch), and
// where the torrents it does not replace are read.
struct SignedPublication {
    std::int64_t now = 0;
    PublishedTorrentReader published_torrent;
};

// A signed publication also writes the document's publication time and, into
// every mod map, the SHA-256 of the torrent it names: the new torrents', and
// for a map without one, that of its torrent on the server. An unsigned one
// drops the digest of a map it restamps, which would no longer match.
std::string update_metadata_json(const std::string& document,
                                 const std::vector<CreationRecord>& records,
                                 const LauncherVersionReader& launcher_version,
                                 const std::optional<SignedPublication>& signing = std::nullopt);

}  // namespace veltmark
