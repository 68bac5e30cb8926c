#pragma once
// The "sync" task: the torrent syncer over the given elements, then the
// TeamSpeak plug-ins of every element that the sync has just completed, each
// such element reported to the user interface so that it marks it complete.
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "config/devmode.h"
#include "game/teamspeak.h"
#include "sync/download_watch.h"
#include "sync/mod.h"
#include "sync/session_settings_hook.h"
#include "sync/sync_progress.h"
#include "tasks/connection_wrapper.h"
#include "tasks/task_protocol.h"

namespace veltmark {

// The command that hands the running sync new speed limits, with SpeedLimits.
inline constexpr const char* TORRENT_SETTINGS_COMMAND = "torrent_settings";

// New speed limits in KB/s (0 for none); a limit left out stays as it is.
struct SpeedLimits {
    std::optional<std::int64_t> max_download_speed;
    std::optional<std::int64_t> max_upload_speed;
};
void to_json(nlohmann::json& j, const SpeedLimits& limits);
// A member that is not a number is left out.
void from_json(const nlohmann::json& j, SpeedLimits& limits);

// Names a loopback address for the sync session to listen on, alone and
// without local discovery or port mapping. For test runs of the real task.
inline constexpr const char* SYNC_LOOPBACK_ENV = "VELTMARK_SYNC_LOOPBACK_ADDRESS";

// What the sync task takes from its process besides its arguments.
struct SyncTaskEnvironment {
    Devmode overrides;  // ip_whitelist
    teamspeak::Environment teamspeak;
    SessionSettingsHook session_settings;
    // Where the mods' metadata files lie (LauncherFolders::metadata_directory).
    std::string metadata_directory;
    // The community's signing key; empty when torrents are not signed.
    std::string signing_public_key;
    // False on a game server: the mods' TeamSpeak plug-ins are the players' business.
    bool install_teamspeak_plugins = true;
    // How long another task's hold on a mods folder is waited out.
    std::chrono::milliseconds mods_folder_wait = std::chrono::seconds(5);
    // When a torrent whose data never verifies is given up.
    DownloadWatchLimits download_watch;
};

// A session kept on one loopback address (see SYNC_LOOPBACK_ENV); the
// configured session when the address is empty.
SessionSettingsHook loopback_session_hook(const std::string& address);

// The context's developer overrides, folders and key, the TeamSpeak
// installation; the session as configured, or on the context's loopback address.
SyncTaskEnvironment sync_task_environment(const CoreContext& context);

// Synchronises the elements (Mod records); the speeds are in KiB per second (0
// for no limit). Resolves with a TaskText.
void sync_all(ConnectionWrapper& connection, std::vector<Mod> elements,
              std::int64_t max_download_speed, std::int64_t max_upload_speed, bool seed,
              const SyncTaskEnvironment& environment);

// The task "sync_all": sync_all in this process's environment.
void sync_all(ConnectionWrapper& connection, std::vector<Mod> elements,
              std::int64_t max_download_speed, std::int64_t max_upload_speed, bool seed);

}  // namespace veltmark
