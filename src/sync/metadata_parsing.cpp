/*
 * Turns the master server's metadata into Mod and Server records. Torrent addresses are built from
 * the overrides or the configuration. Each mod map is rewritten in place with a normalised
 * timestamp and its torrent_url before the record is built. A refusal sends a reject over the
 * connection and then throws MetadataRejected, so the calling task stops without sending more.
 * Other malformed input throws std::invalid_argument with no reject sent. parse_servers_data calls
 * parse_mods_data for each server, and merge_mods_of_one_folder then drops repeats across the base
 * mods and each server's mods.
 */
#include "sync/metadata_parsing.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <unordered_map>

#include "config/launcher_config.h"
#include "sync/metadata_validation.h"
#include "utils/markup_escape.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

// The reject is sent before the throw, so callers must not send another message; [[noreturn]] lets
// a branch end with this call.
[[noreturn]] void reject_and_end(ConnectionWrapper& connection, const std::string& text) {
    connection.reject({{"msg", text}});
    throw MetadataRejected(text);
}

// Any value that is not text, such as null for an unset override, falls back to the configuration.
std::string text_or(const nlohmann::json& value, const std::string& fallback) {
    return value.is_string() ? value.get<std::string>() : fallback;
}

// A missing or non-text key throws std::invalid_argument and sends no reject.
std::string required_text(const nlohmann::json& mod_map, const char* key) {
    auto it = mod_map.find(key);
    if (it == mod_map.end() || !it->is_string())
        throw std::invalid_argument(
            fmt::format("A mod in the metadata has no \"{}\" text: {}", key, mod_map.dump()));
    return it->get<std::string>();
}

// The folder name becomes a directory under the mods directory and a file name
// under the metadata directory, so it must not lead anywhere else.
void check_folder_name(ConnectionWrapper& connection, const nlohmann::json& mod_map) {
    // A refusal text ends parsing here: the reject goes out and MetadataRejected is thrown.
    if (auto refusal = folder_name_refusal(mod_map)) reject_and_end(connection, *refusal);
}

}  // namespace

std::string torrent_url_base(const Devmode& overrides, const LauncherConfig& config) {
    return "http://" + text_or(overrides.get_launcher_domain(), config.domain) +
           text_or(overrides.get_torrents_path(), config.torrents_path) + "/";
}

// Example: base "B/", folder "@m" and timestamp "T" give "B/@m-T.torrent".
std::string mod_torrent_url(const std::string& base, const std::string& foldername,
                            const std::string& timestamp_text) {
    return base + foldername + "-" + timestamp_text + ".torrent";
}

Mod convert_metadata_to_mod(nlohmann::json& mod_map, const std::string& url_base) {
    const std::string foldername = required_text(mod_map, "foldername");
    // Checked here too, because this function can be called without check_folder_name running
    // first.
    if (!is_plain_folder_name(foldername))
        throw std::invalid_argument("Invalid mod folder name in the metadata: " + foldername);
    const std::string timestamp_text = required_text(mod_map, "torrent-timestamp");
    const UtcTime timestamp = parse_timestamp(timestamp_text);

    // The map is changed before Mod::fromDict reads it, so the record sees the normalised time and
    // the address. The address is built from the timestamp text as received, not from its
    // normalised form.
    mod_map["torrent-timestamp"] = format_utc_iso(timestamp);
    mod_map["torrent_url"] = mod_torrent_url(url_base, foldername, timestamp_text);
    Mod mod = Mod::fromDict(mod_map);
    mod.torrent_timestamp = timestamp;
    return mod;
}

std::string launcher_record_parent(const std::string& launcher_directory) {
    return (std::filesystem::path(launcher_directory) / LAUNCHER_RECORD_FOLDER).string();
}

std::optional<Mod> parse_launcher_data(ConnectionWrapper& connection, nlohmann::json& document,
                                       const std::string& launcher_dir,
                                       const std::string& url_base) {
    auto it = document.find("launcher");
    // A null "launcher" counts as absent.
    if (it == document.end() || it->is_null()) return std::nullopt;
    check_folder_name(connection, *it);
    Mod launcher = convert_metadata_to_mod(*it, url_base);
    launcher.parent_location = launcher_dir;
    launcher.is_launcher = true;
    return launcher;
}

std::vector<Mod> parse_mods_data(ConnectionWrapper& connection, nlohmann::json& map,
                                 const std::string& mods_dir, const std::string& url_base) {
    std::vector<Mod> mods;
    auto it = map.find("mods");
    if (it != map.end() && !it->is_null()) {
        // A "mods" value that is not a list throws without a reject.
        if (!it->is_array())
            throw std::invalid_argument("The \"mods\" value in the metadata is not a list: " +
                                        it->dump());
        // Every folder name is checked before any map is converted, so a refusal leaves all mod
        // maps unchanged.
        for (auto& mod_map : *it) check_folder_name(connection, mod_map);
        for (auto& mod_map : *it) {
            mods.push_back(convert_metadata_to_mod(mod_map, url_base));
            mods.back().parent_location = mods_dir;
        }
    }
    // Only the mods: the map may be a server's, or the whole document, with passwords.
    spdlog::debug("ModManager: Got mods descriptions: {}",
                  it != map.end() ? it->dump() : std::string("[]"));
    return mods;
}

std::vector<Server> parse_servers_data(ConnectionWrapper& connection, nlohmann::json& document,
                                       const std::string& mods_dir, const std::string& url_base) {
    auto it = document.find("servers");
    // A missing, non-list or empty "servers" value is refused the same way.
    if (it == document.end() || !it->is_array() || it->empty())
        reject_and_end(connection,
                       "No servers present in the metadata!\nContact the master server owner!");

    std::vector<Server> servers;
    for (auto& map : *it) {
        for (const char* key : {"name", "ip", "port"}) {
            // A server entry that is not an object is refused at the first key, "name".
            if (!map.is_object() || !map.contains(key))
                reject_and_end(connection,
                               fmt::format("The server is missing the {} field in the "
                                           "metadata!\nContact the master server owner!",
                                           key));
        }
        Server server = Server::fromDict(map);
        // Servers without "mods" get no mods added.
        if (map.contains("mods"))
            server.add_mods(parse_mods_data(connection, map, mods_dir, url_base));
        server.teamspeak = parse_teamspeak_data(connection, map);
        server.battleye = parse_battleye_data(connection, map);
        servers.push_back(std::move(server));
    }
    return servers;
}

void merge_mods_of_one_folder(ConnectionWrapper& connection, std::vector<Mod>& mods,
                              std::vector<Server>& servers) {
    // Case-folded folder name -> torrent address.
    using Seen = std::unordered_map<std::string, std::string>;
    // The first record of a case-folded folder name records its address and is kept. The same
    // address again drops the record, and a different one rejects. A record without a torrent_url
    // counts as "". Example: "@Mod" with U and then "@mod" with U drops the second; "@mod" with V
    // rejects.
    auto is_new = [&](Seen& seen, const Mod& mod) {
        const std::string url = mod.torrent_url.value_or("");
        const auto [it, inserted] = seen.emplace(casefold(mod.foldername), url);
        if (inserted) return true;
        if (it->second == url) return false;
        reject_and_end(connection, fmt::format("The mod folder {} is given two different torrents "
                                               "in the metadata:\n{}\n{}\nContact the master "
                                               "server owner!",
                                               escape_markup(mod.foldername),
                                               escape_markup(it->second), escape_markup(url)));
    };
    Seen base;
    // The base mods lose their own repeats first.
    std::erase_if(mods, [&](const Mod& mod) { return !is_new(base, mod); });
    for (Server& server : servers) {
        // Each server starts from a copy of the base names, so a server's mod that repeats a base
        // mod is dropped, while servers never affect each other.
        Seen seen = base;
        std::erase_if(server.mods, [&](const Mod& mod) { return !is_new(seen, mod); });
    }
}

nlohmann::json parse_teamspeak_data(ConnectionWrapper&, const nlohmann::json& map) {
    // Any value present is returned unchanged, whatever its type; an absent key gives null.
    return map.value("teamspeak", nlohmann::json(nullptr));
}

std::optional<bool> parse_battleye_data(ConnectionWrapper&, const nlohmann::json& map) {
    auto it = map.find("battleye");
    if (it == map.end() || it->is_null()) return std::nullopt;
    // A value that is neither boolean nor null makes get<bool> throw the library's type error, and
    // no reject is sent.
    return it->get<bool>();
}

}  // namespace veltmark
