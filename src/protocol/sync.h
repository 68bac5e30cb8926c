#pragma once
// The task that downloads (or seeds) the mods with BitTorrent, then installs
// the TeamSpeak plug-ins of the mods it has just completed.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "sync/mod.h"
#include "sync/sync_task.h"
#include "sync/ts_plugin_install.h"
#include "tasks/message_names.h"
#include "tasks/task_protocol.h"

namespace veltmark {

// Messages, all progress as SyncProgress: the torrent loop's state once a
// second; the plug-in installation's notices; one per element newly complete;
// then a resolve TaskText ("Downloading mods finished." or, after
// "terminate", "Syncing finished.") or a reject.
// Commands: message::TERMINATE and torrent_settings_command in the torrent loop;
// TSPLUGIN_INSTALL_COMMAND and message::TERMINATE while the plug-in notice is shown.
struct SyncTask {
    static constexpr const char* function = "sync_all";
    static constexpr const char* action = "sync";

    struct Args {
        std::vector<Mod> elements;            // the mods, and the launcher record when there is one
        std::int64_t max_download_speed = 0;  // KiB per second, 0 for no limit
        std::int64_t max_upload_speed = 0;
        bool seed = false;
        // In the order they travel.
        static constexpr auto members = std::tuple{&Args::elements, &Args::max_download_speed,
                                                   &Args::max_upload_speed, &Args::seed};
    };
    using Progress = SyncProgress;
    using Resolved = TaskText;
    static constexpr const char* install_plugins_command = TSPLUGIN_INSTALL_COMMAND;
    static constexpr const char* torrent_settings_command = TORRENT_SETTINGS_COMMAND;

    static void run(ConnectionWrapper& connection, const Args& args);
};

}  // namespace veltmark
