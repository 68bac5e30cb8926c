#pragma once
// The per-community constants of one build and the launcher's own version.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "config/version.h"

namespace veltmark {

// Name of the file in the resources folder that names the community folder.
inline constexpr const char* CONFIG_SELECT_FILE = "config_select";
// File, inside the community folder, that holds the community's values.
inline constexpr const char* CONFIG_FILE = "launcher_configuration.json";

class ConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct LauncherConfig {
    std::string launcher_name;
    std::string default_mods_dir;
    std::string icon;
    std::string original_url;
    std::string executable_name;
    std::string forum_url;
    std::string wiki_url;
    std::string discord_url;
    std::string donate_url;
    std::string domain;
    std::string metadata_path;
    std::string torrents_path;
    std::string troubleshooting_url;
    std::string bugtracker_url;
    std::string settings_directory;
    std::string news_url;
    std::string dominant_color;
    bool capitalize_status = false;
    // Base64 of the Ed25519 key that signs metadata.json and the torrents;
    // empty when the community does not sign them.
    std::string signing_public_key;
    // The launcher-statistics service ("/launcher" is asked below it); empty
    // sends no statistics.
    std::string statistics_url;
};

// Reads the community folder's name from resources/config_select.
// Throws ConfigError naming the missing selection and the sample to copy.
std::string read_config_select(const std::filesystem::path& resources_root);

// Reads every key of the community's set; a missing key is a ConfigError.
LauncherConfig load_launcher_config(const std::filesystem::path& community_dir);

}  // namespace veltmark
