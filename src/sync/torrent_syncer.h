#pragma once
// Makes each mod folder hold exactly its torrent's files over BitTorrent, then
// seeds if asked. Runs inside the sync task's child process and reports to the
// user interface through the task's pipe.
#include <chrono>
#include <cstdint>
#include <functional>
#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_info.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sync/download_guard.h"
#include "sync/eta.h"
#include "sync/metadata_file.h"
#include "sync/mod.h"
#include "sync/session_settings_hook.h"
#include "sync/stall_watch.h"
#include "tasks/connection_wrapper.h"

namespace veltmark {

// Preparing one torrent failed; what() is the text for the player.
class PrepareParametersException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TorrentSyncer {
  public:
    using SettingsHook = SessionSettingsHook;

    // Longest time between two progress reports and command checks.
    static constexpr std::chrono::seconds _update_interval{1};
    // How long the end of the sync waits for each torrent's resume data.
    static constexpr std::chrono::seconds resume_data_timeout{30};

    // The mods' metadata files lie in metadata_directory. Speeds in KiB per
    // second, 0 for no limit.
    TorrentSyncer(ConnectionWrapper& result_queue, std::vector<Mod> mods,
                  std::string metadata_directory, std::int64_t max_download_speed = 0,
                  std::int64_t max_upload_speed = 0, const SettingsHook& settings_hook = {});
    TorrentSyncer(const TorrentSyncer&) = delete;
    TorrentSyncer& operator=(const TorrentSyncer&) = delete;

    // Only these addresses may be peers. Throws std::invalid_argument for a malformed one.
    void set_whitelist_filter(const std::vector<std::string>& ips);

    // From now on a downloaded torrent counts only with a valid signature
    // (Base64 Ed25519 public key) published beside it; empty checks none.
    void set_signing_key(std::string public_key) { signing_public_key_ = std::move(public_key); }

    // When a torrent that never verifies is given up.
    void set_download_watch_limits(DownloadWatchLimits limits) {
        guard_.set_limits(limits);
        stall_ = StallWatch(limits.no_data);
    }

    // The whole synchronisation; false when a failure was reported (its reject
    // has been sent). Sends no resolve.
    bool sync(bool just_seed = false);

    // The steps of sync.
    void prepare_libtorrent_params(Mod& mod, bool just_seed = false);
    struct TorrentMetadata {
        std::shared_ptr<lt::torrent_info> info;
        std::string bytes;
    };
    TorrentMetadata get_mod_torrent_metadata(const Mod& mod, MetadataFile& metadata_file);
    void save_resume_data(Mod& mod);
    bool torrent_finished_hook(Mod& mod);
    void pause_torrent(Mod& mod);
    void resume_torrent(Mod& mod);
    void pause_all_torrents();
    void get_torrents_status();
    bool is_syncing_finished() const;
    bool all_torrents_ran_finished_hooks() const;
    void handle_messages();
    void log_session_progress();
    void log_torrent_progress(const Mod& mod) const;
    // The alerts popped since the last call, as {"message", "category"} maps.
    nlohmann::json get_session_logs();

    ConnectionWrapper& result_queue;
    std::vector<Mod> mods;
    const std::string metadata_directory;
    bool force_termination = false;
    lt::session session;
    std::optional<Eta> eta;

  private:
    // One pass over the torrents; with report, the per-torrent log lines too.
    void step_torrents(bool report);
    void step_torrent(Mod& mod, bool report);
    // Waits until the deadline or until libtorrent reports a torrent state change.
    void wait_for_changes(std::chrono::steady_clock::time_point deadline);
    // Pops and logs libtorrent's alerts; true when one tells of a state change.
    bool pop_alerts();
    void log_alert(const lt::alert& alert);
    // Sends the reject unless a failure was reported before.
    void report_failure(const nlohmann::json& data);
    std::optional<lt::add_torrent_params> wait_for_resume_data(const lt::torrent_handle& handle);

    std::string signing_public_key_;

    // A full disk or a torrent that never verifies ends the sync with its text.
    bool refuse_short_disk();
    void check_downloads();
    DownloadGuard guard_;
    StallWatch stall_{DownloadWatchLimits{}.no_data};

    // Two records of one folder in the list: reported, true.
    bool refuse_folder_given_twice();

    bool just_seed_ = false;
    bool failed_ = false;
    bool end_pause_logged_ = false;
    nlohmann::json session_logs_ = nlohmann::json::array();
};

}  // namespace veltmark
