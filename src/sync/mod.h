#pragma once
// One mod published by the master server as a torrent, or the launcher itself
// (the launcher record). Mods are matched by foldername; a record has no
// equality of its own.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sync/folder_name.h"
#include "sync/torrent_timestamp.h"

namespace veltmark::teamspeak {
struct Environment;
}

namespace veltmark {

// The libtorrent objects of a mod inside the sync task (torrent_state.h).
struct TorrentState;

// Whether every TeamSpeak plug-in package among a torrent's files (paths
// relative to base_directory) is installed; the last step of the quick
// completeness check.
using TsPluginsCheck = std::function<bool(const std::string& base_directory,
                                          const std::vector<std::string>& files_list)>;

// The document's timestamp text until the metadata parser replaces it by its date-time.
using TorrentTimestamp = std::variant<std::string, UtcTime>;

struct Mod {
    Mod(std::string foldername = "@noname", bool optional = false,
        std::optional<std::string> parent_location = std::nullopt,
        std::optional<std::string> torrent_url = std::nullopt,
        TorrentTimestamp torrent_timestamp = std::string(), std::string full_name = "",
        std::string version = "0", std::optional<bool> up_to_date = std::nullopt);

    // One mod map of the metadata. Unknown keys are ignored; parent_location
    // and up_to_date stay null.
    static Mod fromDict(const nlohmann::json& map);

    // parent_location joined with foldername; throws std::logic_error without a parent.
    std::string get_full_path() const;

    // The form used in log lines.
    std::string to_string() const;

    // up_to_date, running the quick completeness check (completeness_check.h)
    // against the metadata files in metadata_directory the first time only.
    bool is_complete(const std::string& metadata_directory,
                     const TsPluginsCheck& ts_plugins_installed);
    // The same with the plug-ins looked for in the TeamSpeak that environment
    // finds; without TeamSpeak a mod with plug-ins is not complete.
    bool is_complete(const std::string& metadata_directory,
                     const teamspeak::Environment& environment);
    // Marks the mod complete without any check.
    void force_completion() { up_to_date = true; }
    // Whether the mod folder is a link (a junction); false, with an error
    // logged, when it cannot be told (a missing folder included).
    bool is_using_a_link() const;
    // Where the mod's data lies: the target of the mod folder's link (one
    // step only), otherwise the full path.
    std::string get_real_full_path() const;

    std::string foldername;
    bool optional;
    std::optional<std::string> parent_location;
    std::optional<std::string> torrent_url;
    TorrentTimestamp torrent_timestamp;
    // The SHA-256 (hex) of the torrent file, when a signed publication names it.
    std::optional<std::string> torrent_sha256;
    std::string full_name;
    std::string version;
    std::optional<bool> up_to_date;  // null until the completeness check ran
    bool selected = false;

    // Set by the metadata parser on the launcher record.
    bool is_launcher = false;
    // Per-sync state of the torrent syncer.
    bool finished_hook_ran = false;
    bool can_save_resume_data = false;
    // Only meaningful inside the sync task that set it; never serialised. Copies share it.
    std::shared_ptr<TorrentState> torrent_state;
    // Torrent files relative to parent_location (each begins with foldername).
    std::vector<std::string> files_list;
    // The bencoded .torrent file just created for the mod.
    std::string torrent_content;
};

// Every field but torrent_state; a parsed timestamp as ISO 8601 UTC text,
// torrent_content as Base64.
void to_json(nlohmann::json& j, const Mod& mod);
void from_json(const nlohmann::json& j, Mod& mod);

// Python-style rendering of a value inside the text forms: None, True, False,
// texts as they are, lists as ['a', 'b'].
std::string display_value(const nlohmann::json& value);

}  // namespace veltmark
