/*
 * Builds Mod records in two ways: fromDict reads a mod map of the master server's metadata, while
 * to_json and from_json write and read the launcher's own record with underscore keys. The path
 * helpers join parent_location and foldername and follow a link one step when the folder is one.
 * is_complete caches the quick completeness check in up_to_date, so only the first call runs it.
 * display_value and bool_text give the Python-style text that to_string prints.
 */
#include "sync/mod.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <stdexcept>

#include "game/teamspeak.h"
#include "platform/junction.h"
#include "sync/completeness_check.h"
#include "sync/ts3_plugin_presence.h"
#include "utils/base64.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

std::string bool_text(bool value) {
    return value ? "True" : "False";
}

std::string timestamp_text(const TorrentTimestamp& ts) {
    // A parsed timestamp is formatted, while a raw document text is shown as it is.
    if (const auto* time = std::get_if<UtcTime>(&ts)) return format_utc_text(*time);
    return std::get<std::string>(ts);
}

// An empty optional becomes JSON null, so serialised records keep the key with a null value.
nlohmann::json optional_json(const auto& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

template <typename T>
std::optional<T> optional_from(const nlohmann::json& j, const char* key) {
    // A missing key and a null value both give nothing. A value of another type throws nlohmann's
    // type_error from get.
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return it->get<T>();
}

}  // namespace

Mod::Mod(std::string foldername, bool optional, std::optional<std::string> parent_location,
         std::optional<std::string> torrent_url, TorrentTimestamp torrent_timestamp,
         std::string full_name, std::string version, std::optional<bool> up_to_date)
    : foldername(std::move(foldername)),
      optional(optional),
      parent_location(std::move(parent_location)),
      torrent_url(std::move(torrent_url)),
      torrent_timestamp(std::move(torrent_timestamp)),
      full_name(std::move(full_name)),
      version(std::move(version)),
      up_to_date(up_to_date) {}

Mod Mod::fromDict(const nlohmann::json& map) {
    auto url = map.find("torrent_url");
    // An absent "torrent_url" leaves an empty text rather than nothing. A present null gives
    // nothing, and a present text is kept, so the three cases stay distinct.
    std::optional<std::string> torrent_url = std::string();
    if (url != map.end()) torrent_url = optional_from<std::string>(map, "torrent_url");
    // A key that is present with the wrong type makes value throw type_error. The timestamp is
    // kept as the document's text until the metadata parser replaces it.
    Mod mod(map.value("foldername", "@Unknown"), map.value("optional", false), std::nullopt,
            torrent_url, map.value("torrent-timestamp", ""), map.value("full_name", "Unknown Mod"),
            map.value("version", "0"));
    const auto digest = map.find("torrent-sha256");
    // A digest of any other type is ignored rather than refused.
    if (digest != map.end() && digest->is_string()) mod.torrent_sha256 = digest->get<std::string>();
    return mod;
}

std::string Mod::get_full_path() const {
    if (!parent_location) throw std::logic_error("Mod " + foldername + " has no parent location");
    // For example, parent "C:/mods" and foldername "@ace" are joined with the platform's
    // separator.
    return (std::filesystem::path(*parent_location) / foldername).string();
}

std::string Mod::to_string() const {
    return fmt::format(
        "<Mod: {} -- utcts: {} -- optional: {} -- selected: {} -- {} -- durl: {} -- version: {}>",
        foldername, timestamp_text(torrent_timestamp), bool_text(optional), bool_text(selected),
        full_name, display_value(optional_json(torrent_url)), version);
}

bool Mod::is_complete(const std::string& metadata_directory,
                      const teamspeak::Environment& environment) {
    // A missing TeamSpeak turns into false, and the other overload caches that false in
    // up_to_date, so later calls return false without checking again.
    return is_complete(
        metadata_directory, [&](const std::string& base, const std::vector<std::string>& files) {
            // Without TeamSpeak a mod's plug-ins cannot be installed: the mod is not
            // complete, and the sync says why when it tries to install them.
            try {
                return teamspeak::are_ts_plugins_installed(base, files, environment);
            } catch (const TeamspeakNotInstalled& e) {
                spdlog::warn("Is_complete: TeamSpeak is not installed: {}", e.what());
                return false;
            }
        });
}

bool Mod::is_complete(const std::string& metadata_directory,
                      const TsPluginsCheck& ts_plugins_installed) {
    // The check runs only while up_to_date is null; force_completion or an earlier call skips it.
    if (!up_to_date)
        up_to_date = is_complete_quick(*this, metadata_directory, ts_plugins_installed);
    return *up_to_date;
}

bool Mod::is_using_a_link() const {
    // The logic_error of a mod with no parent_location is caught here as well and turned into
    // false.
    try {
        return platform::islink(get_full_path());
    } catch (const std::exception& e) {
        spdlog::error("is_using_a_link: Exception occurred: {}", e.what());
        return false;
    }
}

std::string Mod::get_real_full_path() const {
    if (is_using_a_link()) {
        try {
            // A failed readlink is logged and falls back to the full path below.
            return platform::readlink(get_full_path());
        } catch (const std::exception& e) {
            spdlog::error("get_real_full_path: Exception occurred: {}", e.what());
        }
    }
    // Without a parent_location this still throws, after is_using_a_link has logged the same
    // failure.
    return get_full_path();
}

// The keys use underscores ("torrent_timestamp", "torrent_sha256"), not the metadata's hyphens, so
// fromDict cannot read this form and from_json cannot read a metadata map.
void to_json(nlohmann::json& j, const Mod& mod) {
    nlohmann::json timestamp;
    if (const auto* time = std::get_if<UtcTime>(&mod.torrent_timestamp))
        timestamp = format_utc_iso(*time);
    else
        timestamp = std::get<std::string>(mod.torrent_timestamp);
    j = {
        {"foldername", mod.foldername},
        {"optional", mod.optional},
        {"parent_location", optional_json(mod.parent_location)},
        {"torrent_url", optional_json(mod.torrent_url)},
        {"torrent_timestamp", timestamp},
        {"torrent_sha256", optional_json(mod.torrent_sha256)},
        {"full_name", mod.full_name},
        {"version", mod.version},
        {"up_to_date", optional_json(mod.up_to_date)},
        {"selected", mod.selected},
        {"is_launcher", mod.is_launcher},
        {"finished_hook_ran", mod.finished_hook_ran},
        {"can_save_resume_data", mod.can_save_resume_data},
        {"files_list", mod.files_list},
        {"torrent_content", base64_encode(mod.torrent_content)},
    };
}

void from_json(const nlohmann::json& j, Mod& mod) {
    Mod m(j.value("foldername", "@noname"), j.value("optional", false),
          optional_from<std::string>(j, "parent_location"),
          optional_from<std::string>(j, "torrent_url"), std::string(), j.value("full_name", ""),
          j.value("version", "0"), optional_from<bool>(j, "up_to_date"));
    const std::string timestamp = j.value("torrent_timestamp", "");
    // Any text that parses as ISO 8601 comes back as a time; other texts, the empty one included,
    // stay texts.
    if (auto time = parse_utc_iso(timestamp))
        m.torrent_timestamp = *time;
    else
        m.torrent_timestamp = timestamp;
    m.torrent_sha256 = optional_from<std::string>(j, "torrent_sha256");
    m.selected = j.value("selected", false);
    m.is_launcher = j.value("is_launcher", false);
    m.finished_hook_ran = j.value("finished_hook_ran", false);
    m.can_save_resume_data = j.value("can_save_resume_data", false);
    m.files_list = j.value("files_list", std::vector<std::string>{});
    const auto content = base64_decode(j.value("torrent_content", ""));
    if (!content)
        throw std::invalid_argument("Mod " + m.foldername + ": torrent_content is not Base64");
    m.torrent_content = *content;
    // The record is built apart and moved in only after every field has been read, so a throw
    // leaves mod as it was. The move also replaces any torrent_state that mod held with an empty
    // one.
    mod = std::move(m);
}

std::string display_value(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "None";
        case nlohmann::json::value_t::boolean:
            return bool_text(value.get<bool>());
        case nlohmann::json::value_t::string:
            return value.get<std::string>();
        case nlohmann::json::value_t::array: {
            std::string text = "[";
            for (const auto& item : value) {
                // Once more than the opening bracket is in the text, an item has already been
                // written, so a separator is needed.
                if (text.size() > 1) text += ", ";
                // Only texts inside a list are quoted. A text at the top level is returned bare by
                // the string case.
                text +=
                    item.is_string() ? quote_escaped(item.get<std::string>()) : display_value(item);
            }
            return text + "]";
        }
        default:
            // Numbers and objects fall back to JSON text.
            return value.dump();
    }
}

}  // namespace veltmark
