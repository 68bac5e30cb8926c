#pragma once
// Developer overrides from devmode.conf next to the executable. One accessor
// per key: the value when present (and not null), else the default; with the
// mandatory flag an absent key throws DevmodeKeyMissing. Every key the program
// reads has a type, checked when the overrides are built, so that a bad file
// is refused as a whole at start and no accessor meets a value of another type.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace veltmark {

inline constexpr const char* DEVMODE_FILE = "devmode.conf";

// devmode.conf cannot be used. what() is the reason, for the error box.
class DevmodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Not JSON, or not a JSON object. what() is the parser's message.
class DevmodeSyntaxError : public DevmodeError {
  public:
    using DevmodeError::DevmodeError;
};

// A known key holds a value of the wrong type; what() names the key.
class DevmodeTypeError : public DevmodeError {
  public:
    using DevmodeError::DevmodeError;
};

class DevmodeKeyMissing : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The box that reports a DevmodeError.
inline constexpr const char* DEVMODE_ERROR_TITLE = "devmode.conf contains an error!";
std::string devmode_error_text(const DevmodeError& error);

enum class DevmodeType {
    text,
    boolean,
    whole_number,
    number,
    text_list,
    // A text or a whole number (a flag such as "0" or 1).
    text_or_number,
    any,
};

struct DevmodeKey {
    std::string_view name;
    DevmodeType type;
};

// The keys the program reads, with their types.
extern const DevmodeKey DEVMODE_KEYS[];
extern const std::size_t DEVMODE_KEY_COUNT;

class Devmode {
  public:
    Devmode() = default;
    // Throws DevmodeSyntaxError for a value that is no object and
    // DevmodeTypeError for a known key of the wrong type.
    explicit Devmode(nlohmann::json values);

    // A missing or unreadable file gives no overrides; a bad one throws a DevmodeError.
    static Devmode load(const std::string& file);

    nlohmann::json get(const std::string& key, const nlohmann::json& def = nullptr,
                       bool mandatory = false) const;

    // A path override: its text only when present and non-empty.
    std::optional<std::string> path_override(const std::string& key) const;
    // A text override given as text or as a whole number; empty counts as absent.
    std::optional<std::string> text_override(const std::string& key) const;

    // The log level of the process, "info" unless overridden.
    std::string log_level() const;

    // With create_torrents on, every key publishing cannot do without; throws
    // DevmodeKeyMissing naming the first one absent.
    void require_publishing_keys() const;

#define VELTMARK_DEVMODE_KEY(name, def)                                                      \
    nlohmann::json get_##name(const nlohmann::json& d = def, bool mandatory = false) const { \
        return get(#name, d, mandatory);                                                     \
    }
    VELTMARK_DEVMODE_KEY(log_level, "info")
    VELTMARK_DEVMODE_KEY(launcher_domain, nullptr)
    VELTMARK_DEVMODE_KEY(metadata_path, nullptr)
    VELTMARK_DEVMODE_KEY(torrents_path, nullptr)
    VELTMARK_DEVMODE_KEY(mods_filter, nullptr)
    VELTMARK_DEVMODE_KEY(ip_whitelist, nlohmann::json::array())
    VELTMARK_DEVMODE_KEY(create_torrents, false)
    VELTMARK_DEVMODE_KEY(server_host, nullptr)
    VELTMARK_DEVMODE_KEY(server_username, nullptr)
    VELTMARK_DEVMODE_KEY(server_password, nullptr)
    VELTMARK_DEVMODE_KEY(server_port, 22)
    VELTMARK_DEVMODE_KEY(server_metadata_path, nullptr)
    VELTMARK_DEVMODE_KEY(server_metadata_filename, "metadata.json")
    VELTMARK_DEVMODE_KEY(server_torrents_path, nullptr)
    VELTMARK_DEVMODE_KEY(server_torrent_delay, 0)
    VELTMARK_DEVMODE_KEY(server_torrent_timeout, nullptr)
    VELTMARK_DEVMODE_KEY(server_request_timeout, 30)
    VELTMARK_DEVMODE_KEY(server_known_hosts, nullptr)
    VELTMARK_DEVMODE_KEY(signing_private_key, nullptr)
    VELTMARK_DEVMODE_KEY(torrent_tracker_urls, nullptr)
    VELTMARK_DEVMODE_KEY(torrent_web_seeds, nullptr)
    VELTMARK_DEVMODE_KEY(devmode_options, nullptr)
    VELTMARK_DEVMODE_KEY(application_executable, nullptr)
    // Seconds a download may stand still with no source before the player is told.
    VELTMARK_DEVMODE_KEY(download_stall_seconds, nullptr)
    VELTMARK_DEVMODE_KEY(arma_path, nullptr)
    VELTMARK_DEVMODE_KEY(steam_executable, nullptr)
    VELTMARK_DEVMODE_KEY(ts_run_on_start, true)
    VELTMARK_DEVMODE_KEY(ts_executable, nullptr)
    VELTMARK_DEVMODE_KEY(ts_addon_installer, nullptr)
    VELTMARK_DEVMODE_KEY(ts_install_location, nullptr)
    VELTMARK_DEVMODE_KEY(ts_config_location, nullptr)
    VELTMARK_DEVMODE_KEY(facetracknoir_path, nullptr)
    VELTMARK_DEVMODE_KEY(opentrack_path, nullptr)
    VELTMARK_DEVMODE_KEY(trackir_path, nullptr)
#undef VELTMARK_DEVMODE_KEY

  private:
    nlohmann::json values_ = nlohmann::json::object();
};

// The overrides of this build: devmode.conf in the executable's folder (the
// top of a development tree). Throws a DevmodeError for a bad file.
Devmode load_devmode_of_this_program();

}  // namespace veltmark
