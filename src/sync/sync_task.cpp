/*
 * Runs the sync task. It builds the environment from the core context, locks the mods folders and
 * records which elements were already complete. TorrentSyncer then downloads and seeds. Each
 * element that became complete in this run, and whose finished hook ran, gets its TeamSpeak
 * plugins installed and a message naming it.
 */
#include "sync/sync_task.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "sync/mod.h"
#include "sync/mods_folder_lock.h"
#include "sync/session_settings.h"
#include "sync/torrent_syncer.h"
#include "sync/ts3_plugin_presence.h"
#include "sync/ts_plugin_install.h"
#include "utils/paths.h"

namespace veltmark {

namespace {

using json = nlohmann::json;

// Whether each element was complete when it arrived: the check's cached
// verdict, or the quick check now for a record that was never checked.
std::vector<bool> completeness_before_sync(std::vector<Mod>& elements,
                                           const std::string& metadata_directory,
                                           const teamspeak::Environment& environment) {
    // Taken before the syncer runs, so elements that were already complete are not reported as
    // newly synchronized.
    std::vector<bool> complete;
    for (Mod& element : elements)
        complete.push_back(element.is_complete(metadata_directory, environment));
    return complete;
}

}  // namespace

// Empty limits are left out, so an empty SpeedLimits gives {}.
void to_json(json& j, const SpeedLimits& limits) {
    j = json::object();
    if (limits.max_download_speed) j["max_download_speed"] = *limits.max_download_speed;
    if (limits.max_upload_speed) j["max_upload_speed"] = *limits.max_upload_speed;
}

void from_json(const json& j, SpeedLimits& limits) {
    // A missing or non-numeric entry gives no limit rather than an error.
    const auto speed = [&](const char* key) -> std::optional<std::int64_t> {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number()) return std::nullopt;
        return it->get<std::int64_t>();
    };
    limits = {};
    if (!j.is_object()) return;
    limits.max_download_speed = speed("max_download_speed");
    limits.max_upload_speed = speed("max_upload_speed");
}

SessionSettingsHook loopback_session_hook(const std::string& address) {
    // An empty address gives an empty std::function, so no settings change is attached.
    if (address.empty()) return {};
    return [address](lt::settings_pack& pack) { restrict_to_loopback(pack, address); };
}

SyncTaskEnvironment sync_task_environment(const CoreContext& context) {
    SyncTaskEnvironment environment{
        context.overrides, teamspeak::system_environment(context.overrides, context.environment),
        loopback_session_hook(context.sync_loopback_address), context.folders.metadata_directory(),
        context.config.signing_public_key};
    // Only an integer override replaces the default stall limit, and values below 1 become 1; 0 or
    // -5 give 1 second.
    if (const json stall = context.overrides.get_download_stall_seconds();
        stall.is_number_integer())
        environment.download_watch.no_data = std::chrono::seconds(std::max<std::int64_t>(1, stall));
    return environment;
}

void sync_all(ConnectionWrapper& connection, std::vector<Mod> elements,
              std::int64_t max_download_speed, std::int64_t max_upload_speed, bool seed,
              const SyncTaskEnvironment& environment) {
    // The optional holds the lock until the function returns, across the sync and the plugin
    // installs.
    std::optional<ModsFolderLock> lock;
    try {
        // When the folders stay busy past the wait, the task is rejected with the busy text.
        lock = ModsFolderLock::take(mods_folders_of(elements), environment.mods_folder_wait);
    } catch (const ModsFolderBusy& e) {
        spdlog::error("_sync_all: {}", e.what());
        connection.reject(TaskText{e.what()});
        return;
    }
    const std::vector<bool> complete_before =
        completeness_before_sync(elements, environment.metadata_directory, environment.teamspeak);
    TorrentSyncer syncer(connection, elements, environment.metadata_directory, max_download_speed,
                         max_upload_speed, environment.session_settings);

    syncer.set_signing_key(environment.signing_public_key);
    syncer.set_download_watch_limits(environment.download_watch);
    const json whitelist = environment.overrides.get_ip_whitelist();
    // A null or empty override sets no filter; get throws when the value is not a list of strings.
    if (!whitelist.empty()) {
        spdlog::info("_sync_all: Setting whitelist: {}", display_value(whitelist));
        syncer.set_whitelist_filter(whitelist.get<std::vector<std::string>>());
    }

    if (!syncer.sync(seed)) return;  // its reject has been sent
    // With force_termination set, the task resolves without the plugin installs and per-element
    // messages below.
    if (syncer.force_termination) {
        connection.resolve(TaskText{"Syncing finished."});
        return;
    }

    // The syncer's copies know whose clean-up ran and which files the torrent has.
    Ts3PluginNotices notices(
        (std::filesystem::path(environment.metadata_directory) / TS3_PLUGIN_NOTICES_FILE).string());
    // syncer.mods is indexed alongside complete_before, so both must hold the elements in the same
    // order.
    for (std::size_t i = 0; i < syncer.mods.size(); ++i) {
        const Mod& element = syncer.mods[i];
        // Skips elements complete before the sync and those whose finished hook did not run.
        if (complete_before[i] || !element.finished_hook_ran) continue;
        if (environment.install_teamspeak_plugins &&
            _try_installing_teamspeak_plugins(connection, element, environment.teamspeak,
                                              &notices) == PluginInstallResult::failure)
            return;  // its reject has been sent
        connection.progress(element_synchronized(element.foldername), 1.0);
    }
    connection.resolve(TaskText{"Downloading mods finished."});
}

void sync_all(ConnectionWrapper& connection, std::vector<Mod> elements,
              std::int64_t max_download_speed, std::int64_t max_upload_speed, bool seed) {
    // Builds the environment from the connection's context.
    sync_all(connection, std::move(elements), max_download_speed, max_upload_speed, seed,
             sync_task_environment(connection.context()));
}

}  // namespace veltmark
