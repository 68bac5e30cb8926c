#pragma once
// The "sync" task: the torrent syncer over the given elements, then the
// TeamSpeak plug-ins of every element that the sync has just completed, each
// such element reported to the user interface so that it marks it complete.
#include <nlohmann/json.hpp>

#include "config/devmode.h"
#include "game/teamspeak.h"
#include "sync/torrent_syncer.h"
#include "tasks/connection_wrapper.h"

namespace veltmark {

// Names a loopback address for the sync session to listen on, alone and
// without local discovery or port mapping. For test runs of the real task.
inline constexpr const char* SYNC_LOOPBACK_ENV = "VELTMARK_SYNC_LOOPBACK_ADDRESS";

// What the sync task takes from its process besides its arguments.
struct SyncTaskEnvironment {
    Devmode overrides;  // ip_whitelist
    teamspeak::Environment teamspeak;
    TorrentSyncer::SettingsHook session_settings;
    // Where the mods' metadata files lie (LauncherFolders::metadata_directory).
    std::string metadata_directory;
};

// The process's developer overrides, launcher folders and TeamSpeak
// installation; the session as configured, or on loopback when
// SYNC_LOOPBACK_ENV is set.
SyncTaskEnvironment system_sync_task_environment();

// args: elements (Mod records), maximum download and upload speed in KiB per
// second (0 for no limit), seed flag.
void sync_all(ConnectionWrapper& connection, const nlohmann::json& args,
              const SyncTaskEnvironment& environment);

// sync_all in this process's environment; the task table's entry.
void _sync_all(ConnectionWrapper& connection, const nlohmann::json& args);

}  // namespace veltmark
