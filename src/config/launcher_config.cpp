/*
 * Reads the community selection and that community's launcher_configuration.json into a
 * LauncherConfig, turning every failure into a ConfigError whose message is written for a person.
 * read_config_select gives the community folder's name. load_launcher_config then reads that
 * folder's file, requiring every text key and capitalize_status and accepting two optional text
 * keys.
 */
#include "config/launcher_config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace veltmark {

std::string read_config_select(const std::filesystem::path& resources_root) {
    std::ifstream in(resources_root / CONFIG_SELECT_FILE, std::ios::binary);
    std::string name;
    if (in) std::getline(in, name);
    // getline drops only the newline, so a trailing carriage return and spaces are trimmed here;
    // "demo \r" becomes "demo".
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n' || name.back() == ' '))
        name.pop_back();
    // A file that cannot be opened leaves name empty, so a missing file and an empty one give the
    // same message.
    if (name.empty()) {
        throw ConfigError(
            "The configuration selection file " + (resources_root / CONFIG_SELECT_FILE).string() +
            " is missing or empty.\nCopy " + (resources_root / "config_select.sample").string() +
            " to it and write the name of your community's folder in it.");
    }
    return name;
}

LauncherConfig load_launcher_config(const std::filesystem::path& community_dir) {
    auto file = community_dir / CONFIG_FILE;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ConfigError("Could not read the launcher configuration " + file.string());
    nlohmann::json j;
    try {
        // A syntax error surfaces as a nlohmann exception and is rethrown with the file's path
        // added.
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw ConfigError("The launcher configuration " + file.string() +
                          " is not valid: " + e.what());
    }
    // A key that is present but not text is reported as lacking, exactly like an absent key.
    auto text = [&](const char* key) {
        if (!j.contains(key) || !j[key].is_string())
            throw ConfigError(std::string("The launcher configuration lacks the key ") + key);
        return j[key].get<std::string>();
    };
    LauncherConfig c;
    c.launcher_name = text("launcher_name");
    c.default_mods_dir = text("default_mods_dir");
    c.icon = text("icon");
    c.original_url = text("original_url");
    c.executable_name = text("executable_name");
    c.forum_url = text("forum_url");
    c.wiki_url = text("wiki_url");
    c.discord_url = text("discord_url");
    c.donate_url = text("donate_url");
    c.domain = text("domain");
    c.metadata_path = text("metadata_path");
    c.torrents_path = text("torrents_path");
    c.troubleshooting_url = text("troubleshooting_url");
    c.bugtracker_url = text("bugtracker_url");
    c.settings_directory = text("settings_directory");
    c.news_url = text("news_url");
    c.dominant_color = text("dominant_color");
    // capitalize_status must be a JSON boolean; the text "true" is refused.
    if (!j.contains("capitalize_status") || !j["capitalize_status"].is_boolean())
        throw ConfigError("The launcher configuration lacks the key capitalize_status");
    c.capitalize_status = j["capitalize_status"].get<bool>();
    // The two optional keys may be absent and then stay empty, but when present they must be text.
    if (j.contains("signing_public_key")) {
        if (!j["signing_public_key"].is_string())
            throw ConfigError("The launcher configuration's signing_public_key is not a text");
        c.signing_public_key = j["signing_public_key"].get<std::string>();
    }
    if (j.contains("statistics_url")) {
        if (!j["statistics_url"].is_string())
            throw ConfigError("The launcher configuration's statistics_url is not a text");
        c.statistics_url = j["statistics_url"].get<std::string>();
    }
    return c;
}

}  // namespace veltmark
