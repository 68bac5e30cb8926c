/*
 * Builds PublishingSettings from the developer overrides and joins its remote paths. Each getter
 * is read once into a fresh settings value. Optional entries keep their defaults or stay empty
 * when absent: the request timeout, torrent timeout, tracker and web-seed lists, and key file.
 * remote_join turns the metadata and torrents folders into full remote paths.
 */
#include "publish/publishing_settings.h"

#include "platform/user_folders.h"

namespace veltmark {

namespace {

// A value that is not an array gives an empty list; each item must be a string, since
// get<std::string> throws on any other type.
std::vector<std::string> text_list(const nlohmann::json& value) {
    std::vector<std::string> out;
    if (value.is_array())
        for (const auto& item : value) out.push_back(item.get<std::string>());
    return out;
}

}  // namespace

// remote_join puts exactly one slash between folder and file name.
std::string PublishingSettings::remote_metadata_file() const {
    return remote_join(metadata_path, metadata_filename);
}

std::string PublishingSettings::remote_torrent(const std::string& file_name) const {
    return remote_join(torrents_path, file_name);
}

PublishingSettings publishing_settings(const Devmode& overrides,
                                       const std::string& default_known_hosts) {
    PublishingSettings s;
    s.remote.host = overrides.get_server_host(nullptr, true).get<std::string>();
    s.remote.username = overrides.get_server_username(nullptr, true).get<std::string>();
    s.remote.password = overrides.get_server_password(nullptr, true).get<std::string>();
    s.remote.port = overrides.get_server_port().get<int>();
    s.remote.known_hosts_file =
        overrides.path_override("server_known_hosts").value_or(default_known_hosts);
    // A timeout of zero or less leaves request_timeout at its default; 2.5 seconds becomes 2500
    // ms, and any fraction of a millisecond is cut off.
    const double request_seconds = overrides.get_server_request_timeout().get<double>();
    if (request_seconds > 0)
        s.remote.request_timeout =
            std::chrono::milliseconds(static_cast<std::int64_t>(request_seconds * 1000));
    s.metadata_path = overrides.get_server_metadata_path(nullptr, true).get<std::string>();
    s.metadata_filename = overrides.get_server_metadata_filename().get<std::string>();
    s.torrents_path = overrides.get_server_torrents_path(nullptr, true).get<std::string>();
    s.torrent_delay = overrides.get_server_torrent_delay().get<double>();
    const auto timeout = overrides.get_server_torrent_timeout();
    // Only a number sets torrent_timeout; a missing or non-numeric value leaves it empty.
    if (timeout.is_number()) s.torrent_timeout = timeout.get<double>();
    s.tracker_urls = text_list(overrides.get_torrent_tracker_urls());
    s.web_seeds = text_list(overrides.get_torrent_web_seeds());
    // Without this override the key file stays empty.
    s.signing_key_file = overrides.path_override("signing_private_key").value_or("");
    return s;
}

std::string user_known_hosts_file(const std::string& home) {
    std::string dir = home;
    // An empty home falls back to the account's home folder.
    if (dir.empty()) dir = platform::account_home_folder().value_or("");
    return dir + "/.ssh/known_hosts";
}

}  // namespace veltmark
