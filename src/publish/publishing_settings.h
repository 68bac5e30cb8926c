#pragma once
// What publishing needs to know: the SFTP server and its paths, the trackers
// and web seeds the new torrents name, and the administrator's signing key.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/devmode.h"
#include "publish/remote_connection.h"

namespace veltmark {

struct PublishingSettings {
    RemoteParams remote;
    std::string metadata_path;
    std::string metadata_filename = "metadata.json";
    std::string torrents_path;
    double torrent_delay = 0;               // seconds before old torrents are deleted
    std::optional<double> torrent_timeout;  // replaces the delay's length when present
    std::vector<std::string> tracker_urls;  // empty: no torrent can be made
    std::vector<std::string> web_seeds;
    std::string signing_key_file;  // empty: nothing is signed

    std::string remote_metadata_file() const;
    std::string remote_torrent(const std::string& file_name) const;
};

// From the developer overrides; the known-hosts file defaults to
// default_known_hosts. Throws DevmodeKeyMissing for a missing mandatory key.
PublishingSettings publishing_settings(const Devmode& overrides,
                                       const std::string& default_known_hosts);

// .ssh/known_hosts below home (HOME), else below the account's home folder.
std::string user_known_hosts_file(const std::string& home);

}  // namespace veltmark
