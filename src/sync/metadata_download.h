#pragma once
// The "download_description" task: fetches the master server's metadata.json
// and refuses a document written for a newer protocol than this launcher's, or
// one whose values do not fit.
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "config/devmode.h"
#include "config/launcher_config.h"
#include "json/input_limits.h"
#include "tasks/connection_wrapper.h"

namespace veltmark {

// The metadata protocol this launcher understands.
inline constexpr const char* PROTOCOL_VERSION = "1.0";

struct MetadataSource {
    std::string domain;  // names the host in failure texts
    std::string url;
    std::chrono::milliseconds timeout{5000};
    // When set, the document counts only with a valid signature beside it.
    std::string signing_public_key;
    // With a signing key: where the newest publication time accepted is kept,
    // so that an older signed document is refused.
    std::string newest_publication_file;
    DownloadLimits limits = METADATA_DOWNLOAD;
    DownloadLimits signature_limits = SIGNATURE_DOWNLOAD;
};

// "http://" + domain + metadata path, the overrides launcher_domain and
// metadata_path taking precedence over the configuration; the newest
// publication time kept in newest_publication_file.
MetadataSource metadata_source(const Devmode& overrides, const LauncherConfig& config,
                               std::string newest_publication_file = "");

// The resolve of the download: {"msg", "data": the document}.
struct MetadataDownloaded {
    std::string msg;
    nlohmann::json data;
};
void to_json(nlohmann::json& j, const MetadataDownloaded& payload);
void from_json(const nlohmann::json& j, MetadataDownloaded& payload);

// Sends one progress message, then one resolve (MetadataDownloaded) or one
// reject {msg}; a document that does not fit (check_metadata_document) is
// refused with its plain text. Basic authentication only when login and
// password are both non-empty.
void fetch_mod_descriptions(ConnectionWrapper& connection, const std::string& login,
                            const std::string& password, const MetadataSource& source);

// The task "get_mod_descriptions", with this process's overrides and configuration.
void get_mod_descriptions(ConnectionWrapper& connection, const std::string& login,
                          const std::string& password);

}  // namespace veltmark
