// Deprecated libtorrent names must not slip in: the 1.0 interface they belong to is gone.
#pragma GCC diagnostic error "-Wdeprecated-declarations"

#include "sync/torrent_syncer.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/write_resume_data.hpp>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "sync/admin_required_error.h"
#include "sync/integrity.h"
#include "sync/metadata_freshness.h"
#include "sync/mod_folders.h"
#include "sync/resume_data.h"
#include "sync/session_settings.h"
#include "sync/sync_task.h"
#include "sync/torrent_file_list.h"
#include "sync/torrent_progress.h"
#include "sync/torrent_state.h"
#include "sync/torrent_utils.h"
#include "tasks/message_names.h"
#include "utils/download_url.h"
#include "utils/signed_download.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

using json = nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

// A torrent that is not the community's: most often caught mid-update.
[[noreturn]] void refuse_torrent(const Mod& mod, const std::string& why) {
    // Logs the text and throws PrepareParametersException, which sync catches and reports as the
    // failure message.
    const std::string text = fmt::format(
        "The torrent of {} {}.\n"
        "\n"
        "This may be because the mods are updated on the server right now.\n"
        "Please try again in a few minutes.\n",
        mod.foldername, why);
    spdlog::error("TorrentSyncer: {}", text);
    throw PrepareParametersException(text);
}

// Used when the torrent's address answers 404.
const std::string NOT_FOUND_TEXT =
    "Torrent file could not be downloaded from the master server.\n"
    "Reason: file not found on the server (HTTP 404).\n"
    "\n"
    "This may be because the mods are updated on the server right now.\n"
    "Please try again in a few minutes.\n";

lt::session_params make_session_params(std::int64_t max_download_speed,
                                       std::int64_t max_upload_speed,
                                       const TorrentSyncer::SettingsHook& hook) {
    // The hook runs last, so whatever it sets overrides the settings built from the speed limits.
    lt::settings_pack pack = session_settings(max_download_speed, max_upload_speed);
    if (hook) hook(pack);
    return session_params(std::move(pack));
}

TorrentState& state(Mod& mod) {
    // Creates the state on first use. The const overload below never creates one and returns null
    // instead.
    if (!mod.torrent_state) mod.torrent_state = std::make_shared<TorrentState>();
    return *mod.torrent_state;
}

const TorrentState* state(const Mod& mod) {
    return mod.torrent_state.get();
}

bool handle_valid(const Mod& mod) {
    // False both when a mod has no state and when its handle is not valid.
    return state(mod) && state(mod)->torrent_handle.is_valid();
}

bool is_paused(const lt::torrent_status& status) {
    return static_cast<bool>(status.flags & lt::torrent_flags::paused);
}

// The torrent's error with the file it concerns, when there is one.
std::string error_text(const lt::torrent_status& status) {
    std::string text = status.errc.message();
    // A negative error_file means the error names no file. The bound check keeps an index beyond
    // the file list from being read.
    if (status.error_file >= lt::file_index_t{0} && status.torrent_file.lock()) {
        const auto info = status.torrent_file.lock();
        if (status.error_file < info->files().end_file())
            text += " (" + info->files().file_path(status.error_file) + ")";
    }
    return decode_utf8(text, ErrorMode::ignore);
}

// Lists the alerts that may change what step_torrent does. pop_alerts uses this to end
// wait_for_changes early.
bool tells_state_change(const lt::alert& alert) {
    switch (alert.type()) {
        case lt::state_changed_alert::alert_type:
        case lt::torrent_paused_alert::alert_type:
        case lt::torrent_resumed_alert::alert_type:
        case lt::torrent_finished_alert::alert_type:
        case lt::torrent_checked_alert::alert_type:
        case lt::torrent_error_alert::alert_type:
        case lt::file_error_alert::alert_type:
            return true;
        default:
            return false;
    }
}

// libtorrent verifies a file's pieces but leaves any bytes past the length the
// torrent gives it alone, so a longer file would stay longer. Cuts such files
// back; false when one cannot be.
bool truncate_overlong_files(const lt::torrent_info& info, const std::string& base_directory) {
    for (const TorrentFile& file : torrent_file_list(info)) {
        const std::filesystem::path path =
            std::filesystem::path(u_to_fs(base_directory)) / u_to_fs(file.path);
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        // Files whose size cannot be read, and files no longer than the torrent says, are left
        // alone. For example, a 1000-byte file that the torrent lists at 800 bytes is cut to 800.
        if (ec || size <= static_cast<std::uintmax_t>(file.size)) continue;
        spdlog::info("Finished_hook: Truncating {} from {} to {} bytes", file.path, size,
                     file.size);
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(file.size), ec);
        if (ec) {
            spdlog::error("Finished_hook: Could not truncate {}: {}", file.path, ec.message());
            return false;
        }
    }
    return true;
}

}  // namespace

TorrentSyncer::TorrentSyncer(ConnectionWrapper& result_queue, std::vector<Mod> mods,
                             std::string metadata_directory, std::int64_t max_download_speed,
                             std::int64_t max_upload_speed, const SettingsHook& settings_hook)
    : result_queue(result_queue),
      mods(std::move(mods)),
      metadata_directory(std::move(metadata_directory)),
      session(make_session_params(max_download_speed, max_upload_speed, settings_hook)) {
    // Each sync starts from cleared per-mod flags and fresh libtorrent objects, whatever the Mod
    // records carried in.
    for (Mod& mod : this->mods) {
        mod.finished_hook_ran = false;
        mod.can_save_resume_data = false;
        mod.torrent_state = std::make_shared<TorrentState>();
    }
}

void TorrentSyncer::set_whitelist_filter(const std::vector<std::string>& ips) {
    session.set_ip_filter(whitelist_ip_filter(ips));
}

bool TorrentSyncer::sync(bool just_seed) {
    just_seed_ = just_seed;
    result_queue.progress(SyncProgress{.msg = "Downloading metadata...", .log = json::array()},
                          0.0);
    // Checked before any metadata file is read or written, so a doubled folder changes nothing on
    // disk.
    if (refuse_folder_given_twice()) return false;
    try {
        // The first mod that throws stops the preparation of the rest, and no torrent is added to
        // the session.
        for (Mod& mod : mods) prepare_libtorrent_params(mod, just_seed);
    } catch (const PrepareParametersException& e) {
        report_failure({{"msg", e.what()}});
        return false;
    } catch (const DownloadStoppedException&) {
        // Asked to stop while fetching a torrent: ends as a stopped sync does.
        spdlog::info("Sync: Stopped while downloading the torrent files");
        // A stop here counts as success with force_termination set: sync returns true rather than
        // failing.
        force_termination = true;
        return true;
    } catch (const AdminRequiredError& e) {
        report_failure({{"msg", e.what()}});
        return false;
    }
    // Only a downloading sync is checked for disk room.
    if (!just_seed && refuse_short_disk()) return false;

    for (Mod& mod : mods) {
        spdlog::info("Sync: Downloading {} to {}", mod.torrent_url.value_or(""),
                     mod.parent_location.value_or(""));
        // Torrents are added only once every mod's parameters are prepared.
        state(mod).torrent_handle = session.add_torrent(state(mod).libtorrent_params);
    }
    // Statuses are polled before the loop so its first is_syncing_finished test sees real states.
    get_torrents_status();
    // A fresh ETA estimator for this sync; log_session_progress dereferences it.
    eta.emplace();

    // Commands and progress once per interval; the torrents' steps also run as
    // soon as libtorrent reports a state change, so finished torrents are
    // paused and cleaned without waiting for the next report.
    auto next_report = SteadyClock::now();
    while (!is_syncing_finished()) {
        // Messages, progress and download checks run at most once per _update_interval.
        // step_torrents runs on every pass, including passes that wait_for_changes cut short.
        const bool report = SteadyClock::now() >= next_report;
        if (report) {
            next_report = SteadyClock::now() + _update_interval;
            handle_messages();
            log_session_progress();
            check_downloads();
            // Nobody would ever send "terminate": stop as if it had been sent.
            if (result_queue.parent_gone() && !force_termination) {
                spdlog::error("Sync: The launcher is gone. Stopping.");
                force_termination = true;
            }
        }
        step_torrents(report);
        // Only a downloading sync pauses everything once every hook has run; a seeding sync keeps
        // seeding until it is terminated. end_pause_logged_ keeps the log line to one.
        if (all_torrents_ran_finished_hooks() && !just_seed) {
            if (!end_pause_logged_) spdlog::info("Sync: Pausing all torrents for syncing end.");
            end_pause_logged_ = true;
            pause_all_torrents();
        }
        // Returns at next_report, or as soon as an alert tells of a state change. The statuses are
        // then polled again for the loop test.
        wait_for_changes(next_report);
        get_torrents_status();
    }

    spdlog::info("Sync: Main loop exited");
    // Each valid torrent's resume data is saved even after a failure. Each torrent in error adds a
    // failure, but only the first failure reaches the launcher.
    for (Mod& mod : mods) {
        if (!handle_valid(mod)) {
            report_failure(
                {{"details", fmt::format("Mod {} torrent handle is invalid", mod.foldername)}});
            continue;
        }
        save_resume_data(mod);
        log_torrent_progress(mod);
        const lt::torrent_status& status = state(mod).status;
        if (!status.errc) continue;
        // DownloadGuard's explanation, when it has one, replaces the raw libtorrent error.
        if (const auto text = DownloadGuard::explain_error(mod, mods))
            report_failure({{"msg", *text}});
        else
            report_failure(
                {{"details", "An error occured: Libtorrent error: " + error_text(status)}});
    }
    // A sync stopped on request also returns true, unless a failure was reported.
    return !failed_;
}

bool TorrentSyncer::refuse_folder_given_twice() {
    // One folder, one torrent: two would clean out each other's files. A disk
    // may ignore letter case, and so do the metadata files' names.
    std::unordered_set<std::string> folders;
    for (const Mod& mod : mods) {
        // Casefolded, so "@Mod" and "@mod" count as one folder and the second is refused.
        if (folders.insert(casefold(mod.foldername)).second) continue;
        const std::string text = fmt::format(
            "The mod folder {} is given twice for one sync.\n\nContact the master server owner "
            "to fix this issue.\n",
            mod.foldername);
        spdlog::error("Sync: {}", text);
        report_failure({{"msg", text}});
        return true;
    }
    return false;
}

void TorrentSyncer::step_torrents(bool report) {
    for (Mod& mod : mods) step_torrent(mod, report);
}

void TorrentSyncer::step_torrent(Mod& mod, bool report) {
    // A broken torrent is logged once a report, and when it ends the sync.
    const bool log_failure = report || !force_termination;
    if (!handle_valid(mod)) {
        if (log_failure)
            spdlog::info("Sync: Torrent {} - torrent handle is invalid. Terminating",
                         mod.foldername);
        // One broken torrent ends the whole sync: every other torrent is paused on its next step.
        force_termination = true;
        return;
    }
    if (report) log_torrent_progress(mod);
    const lt::torrent_status& status = state(mod).status;
    if (status.errc) {
        if (log_failure)
            spdlog::info("Sync: Torrent {} in error state. Terminating. Error string: {}",
                         mod.foldername, error_text(status));
        force_termination = true;
        return;
    }
    // Resume data is saved only for a torrent that has got past checking at least once. The flag
    // is never cleared within a sync.
    if (status.state == lt::torrent_status::downloading ||
        status.state == lt::torrent_status::finished || status.state == lt::torrent_status::seeding)
        mod.can_save_resume_data = true;

    // While terminating, the torrent is paused on every step. A seed that has not had its clean-up
    // still gets it below, but is not resumed afterwards.
    if (force_termination) {
        if (!is_paused(status))
            spdlog::info("Sync: Pausing torrent {} for termination", mod.foldername);
        pause_torrent(mod);
    }
    // The clean-up runs once per torrent and only after it becomes a seed, in two passes. The
    // first pass pauses the torrent; a later pass, seeing it paused, runs the hook.
    if (mod.finished_hook_ran || !status.is_seeding) return;
    if (!is_paused(status)) {
        // Pausing makes libtorrent write out and close the torrent's files.
        spdlog::info("Sync: Pausing torrent {} for disk syncing", mod.foldername);
        pause_torrent(mod);
        return;
    }
    spdlog::info("Sync: Torrent {} paused. Running finished_hook", mod.foldername);
    // On failure the hook has already marked the mod dirty, and the sync then ends.
    if (!torrent_finished_hook(mod)) {
        const std::string text = fmt::format(
            "Could not perform mod {} cleanup. Make sure the files are not in use by another "
            "program.",
            mod.foldername);
        report_failure({{"msg", text}});
        spdlog::info("Sync: {}", text);
        force_termination = true;
    }
    // Set even after a failed hook, so the hook is never retried and is_syncing_finished can count
    // the torrent as done.
    mod.finished_hook_ran = true;
    if (!force_termination) {
        spdlog::info("Sync: Seeding {} again until all downloads are done.", mod.foldername);
        resume_torrent(mod);
    }
}

void TorrentSyncer::prepare_libtorrent_params(Mod& mod, bool just_seed) {
    MetadataFile metadata_file(mod.foldername, metadata_directory);
    metadata_file.read_data(true);
    metadata_file.set_force_creator_complete(false);
    // Marked dirty before downloading starts, so a sync cut short leaves the mod dirty. Only a
    // successful clean-up in torrent_finished_hook clears the flag.
    if (!just_seed) metadata_file.set_dirty(true);
    const std::string url = mod.torrent_url.value_or("");
    // A new torrent address makes the stored resume data and cached torrent worthless, so both are
    // dropped before anything reads them.
    if (metadata_file.get_torrent_url() != url) {
        metadata_file.set_torrent_resume_data("");
        metadata_file.set_torrent_content("");
        metadata_file.set_torrent_url(url);
    }
    metadata_file.write_data();

    TorrentMetadata torrent = get_mod_torrent_metadata(mod, metadata_file);
    // A torrent with a file outside the mod folder, or a link, is refused before anything is added
    // to the session.
    if (const auto outside = file_outside_folder(*torrent.info, mod.foldername)) {
        // Not kept: a corrected torrent under the same address is fetched again.
        metadata_file.set_torrent_content("");
        metadata_file.write_data();
        const std::string text = fmt::format(
            "The torrent of the mod {0} has files outside its folder {0}:\n{1}\n\nContact the "
            "master server owner to fix this issue.\n",
            mod.foldername, *outside);
        spdlog::error("TorrentSyncer: {}", text);
        throw PrepareParametersException(text);
    }
    metadata_file.set_torrent_content(torrent.bytes);
    metadata_file.write_data();

    lt::add_torrent_params params;
    const std::optional<std::string> resume = metadata_file.get_torrent_resume_data();
    // Resume data is used only if it parses, has the same info hashes, and its stored file sizes
    // and times still match the disk. In any other case params gets no pieces, so libtorrent
    // checks every file.
    if (resume && !resume->empty()) {
        lt::error_code ec;
        lt::add_torrent_params stored = lt::read_resume_data(*resume, ec);
        if (ec) {
            spdlog::warn("TorrentSyncer: Ignoring resume data of {}: {}", mod.foldername,
                         ec.message());
        } else if (stored.info_hashes != torrent.info->info_hashes()) {
            spdlog::warn("TorrentSyncer: Ignoring resume data of {}: another torrent",
                         mod.foldername);
        } else if (const auto sizes = resume_file_sizes(*resume, *torrent.info);
                   !sizes || !check_files_mtime_correct(mod.parent_location.value(), *sizes)) {
            // libtorrent would trust the pieces it lists even for files changed
            // since: without the resume data it checks them.
            spdlog::info("TorrentSyncer: Files of {} changed since the last sync, checking them",
                         mod.foldername);
        } else {
            // Only the piece state: the rest of it (file names, priorities,
            // web seeds, trackers, peers, limits) is not the launcher's to trust.
            params.have_pieces = std::move(stored.have_pieces);
            params.unfinished_pieces = std::move(stored.unfinished_pieces);
        }
    }
    params.ti = torrent.info;
    // Files land under parent_location inside foldername, as the outside check above made sure.
    params.save_path = mod.parent_location.value_or("");
    params.storage_mode = lt::storage_mode_allocate;
    params.flags = create_add_torrent_flags(just_seed);
    // libtorrent takes an auto-managed torrent out of upload mode after
    // optimistic_disk_retry: a seeding sync would then download into the folder.
    if (just_seed) params.flags &= ~lt::torrent_flags::auto_managed;
    state(mod).libtorrent_params = std::move(params);

    // A seeding sync leaves the mod folder as it is.
    if (!just_seed) prepare_mod_directory(mod.get_full_path());
}

TorrentSyncer::TorrentMetadata TorrentSyncer::get_mod_torrent_metadata(
    const Mod& mod, MetadataFile& metadata_file) {
    const std::optional<std::string> cached = metadata_file.get_torrent_content();
    // A cached torrent whose SHA-256 does not match mod.torrent_sha256 is ignored and fetched
    // again. A cached torrent that fails to parse is also fetched again, instead of failing the
    // sync.
    if (cached && !cached->empty() && !is_named_torrent(*cached, mod.torrent_sha256)) {
        spdlog::warn("TorrentSyncer: the cached torrent of {} is not the one the metadata names",
                     mod.foldername);
    } else if (cached && !cached->empty()) {
        try {
            return {get_torrent_info_from_bytestring(*cached), *cached};
        } catch (const lt::system_error& e) {
            spdlog::error("TorrentSyncer: could not parse torrent cached metadata: {}",
                          e.code().message());
        }
    }

    const std::string url = mod.torrent_url.value_or("");
    spdlog::info("TorrentSyncer: Fetching torrent: {}", url);
    // Lets the download give up when the launcher asks the task to stop; that surfaces as
    // DownloadStoppedException.
    const auto stop_requested = [this] { return result_queue.stop_requested(); };
    HttpResponse response;
    try {
        response = download_url(std::nullopt, url,
                                {.timeout = std::chrono::seconds(5),
                                 .limits = TORRENT_DOWNLOAD,
                                 .stop_requested = stop_requested});
    } catch (const DownloadStoppedException&) {
        // Passed on unchanged so that sync treats it as a stop, not a failure.
        throw;
    } catch (const DownloadException& e) {
        throw PrepareParametersException(std::string("Downloading metadata: ") + e.what());
    }
    // A 404 is told apart from other statuses, whose text asks the player to contact the owner.
    if (response.status_code == 404) throw PrepareParametersException(NOT_FOUND_TEXT);
    if (response.status_code != 200) {
        throw PrepareParametersException(
            fmt::format("Torrent file could not be downloaded from the master server.\n"
                        "HTTP error code: {}\n"
                        "\n"
                        "Contact the master server owner to fix this issue.\n",
                        response.status_code));
    }
    // Checked only when a signing key is set: the signature fetched beside the torrent's address
    // must match the downloaded bytes. The digest check below runs in either case.
    if (!signing_public_key_.empty() &&
        !signature_beside_matches(std::nullopt, url,
                                  {.timeout = std::chrono::seconds(5),
                                   .limits = SIGNATURE_DOWNLOAD,
                                   .stop_requested = stop_requested},
                                  signing_public_key_, response.content)) {
        refuse_torrent(mod, "could not be verified: its signature is missing or does not match");
    }
    if (!is_named_torrent(response.content, mod.torrent_sha256))
        refuse_torrent(mod, "is not the one the metadata names: its SHA-256 digest differs");
    try {
        // The downloaded bytes are returned with the info, so exactly these bytes are cached.
        return {get_torrent_info_from_bytestring(response.content), response.content};
    } catch (const lt::system_error& e) {
        const std::string text = fmt::format(
            "Could not parse torrent metadata: {}\nContact the master server owner to fix this "
            "issue.",
            e.code().message());
        spdlog::error("TorrentSyncer: {}", text);
        throw PrepareParametersException(text);
    }
}

void TorrentSyncer::save_resume_data(Mod& mod) {
    // Nothing is saved for an invalid handle, a torrent without metadata, or one that never got
    // past checking; each case is only logged.
    if (!handle_valid(mod)) {
        spdlog::error("save_resume_data: mod is not valid");
        return;
    }
    TorrentState& torrent = state(mod);
    if (!torrent.status.has_metadata) {
        spdlog::error("save_resume_data: mod has no metadata");
        return;
    }
    if (!mod.can_save_resume_data) {
        spdlog::error("save_resume_data: mod cannot save resume data");
        return;
    }
    // A seeding sync starts from mods the check found complete and only
    // uploads: a seed whose clean-up has not run yet keeps what the check
    // trusted, neither downgraded nor vouched for anew.
    if (just_seed_ && torrent.status.is_seeding && !torrent.verified_file_sizes) {
        spdlog::info("Sync: Mod {} was not cleaned in this seeding sync. Keeping its metadata.",
                     mod.foldername);
        return;
    }
    spdlog::info("Sync: saving fast-resume metadata for mod {}", mod.foldername);
    // libtorrent answers the request with an alert, which wait_for_resume_data blocks for.
    torrent.torrent_handle.save_resume_data(lt::torrent_handle::flush_disk_cache);
    const std::optional<lt::add_torrent_params> params =
        wait_for_resume_data(torrent.torrent_handle);
    if (!params) return;

    // The sizes and times vouch for the files at the next start: those of a
    // seed whose clean-up succeeded, taken then. Anything else is no baseline:
    // the sizes are read now, for the next sync to go on from, and the mod is
    // dirty.
    lt::entry resume = lt::write_resume_data(*params);
    const bool verified = torrent.status.is_seeding && torrent.verified_file_sizes;
    if (verified)
        resume[FILE_SIZES_KEY] = *torrent.verified_file_sizes;
    else
        add_file_sizes(resume, *torrent.torrent_handle.torrent_file(), mod.parent_location.value());
    std::string bytes;
    lt::bencode(std::back_inserter(bytes), resume);

    // The metadata file is read again here, since the finished hook may have changed its dirty
    // flag since preparation.
    MetadataFile metadata_file(mod.foldername, metadata_directory);
    metadata_file.read_data();
    metadata_file.set_torrent_resume_data(bytes);
    if (!verified && !metadata_file.get_dirty()) {
        spdlog::info("Sync: Mod {} is not a verified seed. Marking it as dirty.", mod.foldername);
        metadata_file.set_dirty(true);
    }
    metadata_file.write_data();
}

std::optional<lt::add_torrent_params> TorrentSyncer::wait_for_resume_data(
    const lt::torrent_handle& handle) {
    // Waits at most resume_data_timeout in total, however many unrelated alerts arrive in between.
    const auto deadline = SteadyClock::now() + resume_data_timeout;
    while (SteadyClock::now() < deadline) {
        if (!session.wait_for_alert(
                std::chrono::duration_cast<lt::time_duration>(deadline - SteadyClock::now())))
            break;
        std::vector<lt::alert*> alerts;
        session.pop_alerts(&alerts);
        std::optional<lt::add_torrent_params> found;
        bool failed = false;
        // Alerts of other kinds and other torrents are logged here but not passed to guard_.
        for (lt::alert* alert : alerts) {
            log_alert(*alert);
            if (auto* saved = lt::alert_cast<lt::save_resume_data_alert>(alert)) {
                if (saved->handle == handle) found = saved->params;
            } else if (auto* refused = lt::alert_cast<lt::save_resume_data_failed_alert>(alert)) {
                if (refused->handle == handle) {
                    spdlog::error("save_resume_data: {}", refused->error.message());
                    failed = true;
                }
            }
        }
        // The answer for this handle ends the wait: the parameters, or nothing after a refusal.
        if (found || failed) return found;
    }
    spdlog::error("save_resume_data: no resume data within {} seconds",
                  resume_data_timeout.count());
    return std::nullopt;
}

bool TorrentSyncer::torrent_finished_hook(Mod& mod) {
    TorrentState& torrent = state(mod);
    // Without metadata there is no file list to clean against, so the hook fails.
    if (!torrent.status.has_metadata) {
        spdlog::error("Finished_hook: torrent {} has no metadata!", mod.foldername);
        return false;
    }
    MetadataFile metadata_file(mod.foldername, metadata_directory);
    metadata_file.read_data();
    mod.files_list = torrent_file_paths(*torrent.torrent_handle.torrent_file());
    // check_mod_directories runs first with "remove", then overlong files are cut. If either
    // fails, the mod is marked dirty and the false result makes step_torrent end the sync.
    if (!check_mod_directories(mod.files_list, mod.parent_location.value(), "remove") ||
        !truncate_overlong_files(*torrent.torrent_handle.torrent_file(),
                                 mod.parent_location.value())) {
        spdlog::info("Could not perform mod {} cleanup. Marking torrent as dirty.", mod.foldername);
        metadata_file.set_dirty(true);
        metadata_file.write_data();
        return false;
    }
    // The sizes are taken after the clean-up, so they describe the files as verified.
    // add_file_sizes writes under FILE_SIZES_KEY of a scratch dictionary, and only that value is
    // kept.
    lt::entry sizes(lt::entry::dictionary_t);
    add_file_sizes(sizes, *torrent.torrent_handle.torrent_file(), mod.parent_location.value());
    torrent.verified_file_sizes = std::move(sizes[FILE_SIZES_KEY]);
    metadata_file.set_dirty(false);
    metadata_file.write_data();
    return true;
}

void TorrentSyncer::pause_torrent(Mod& mod) {
    if (!handle_valid(mod)) return;
    lt::torrent_handle& handle = state(mod).torrent_handle;
    // Auto-management is turned off first so libtorrent's queue cannot resume the torrent on its
    // own.
    handle.unset_flags(lt::torrent_flags::auto_managed);
    handle.pause();
}

void TorrentSyncer::resume_torrent(Mod& mod) {
    if (!handle_valid(mod)) return;
    lt::torrent_handle& handle = state(mod).torrent_handle;
    // A seeding sync keeps its torrents out of the queue's hands (see prepare_libtorrent_params).
    if (!just_seed_) handle.set_flags(lt::torrent_flags::auto_managed);
    handle.resume();
}

void TorrentSyncer::pause_all_torrents() {
    for (Mod& mod : mods) pause_torrent(mod);
}

void TorrentSyncer::get_torrents_status() {
    for (Mod& mod : mods) {
        // Torrents with invalid handles keep their last status.
        if (handle_valid(mod)) state(mod).status = state(mod).torrent_handle.status();
    }
}

bool TorrentSyncer::is_syncing_finished() const {
    // Torrents with invalid handles or errors do not hold the loop. Every other torrent must be
    // paused, and either cleaned up or under termination. With no mods, or only broken ones, the
    // sync is finished at once.
    for (const Mod& mod : mods) {
        if (!handle_valid(mod)) continue;
        const lt::torrent_status& status = state(mod)->status;
        if (status.errc) continue;
        if (!mod.finished_hook_ran && !force_termination) return false;
        if (!is_paused(status)) return false;
    }
    return true;
}

bool TorrentSyncer::all_torrents_ran_finished_hooks() const {
    // Also true for an empty list.
    return std::all_of(mods.begin(), mods.end(),
                       [](const Mod& mod) { return mod.finished_hook_ran; });
}

void TorrentSyncer::handle_messages() {
    // At most one message is handled per report; a non-object message or an unknown command is
    // dropped.
    const std::optional<json> message = result_queue.receive_message();
    if (!message || !message->is_object()) return;
    const std::string command = message->value("command", "");
    if (command == message::TERMINATE) {
        spdlog::info("TorrentSyncer wants termination");
        force_termination = true;
    } else if (command == TORRENT_SETTINGS_COMMAND) {
        // Non-object params are ignored, and a limit that is missing or not a number stays as it
        // is.
        const json params = message->value("params", json::object());
        if (!params.is_object()) return;
        const auto limits = params.get<SpeedLimits>();
        // The current settings are read, changed and applied back, so all other settings are kept.
        lt::settings_pack settings = session.get_settings();
        if (limits.max_upload_speed)
            settings.set_int(lt::settings_pack::upload_rate_limit,
                             rate_limit_bytes(*limits.max_upload_speed));
        if (limits.max_download_speed)
            settings.set_int(lt::settings_pack::download_rate_limit,
                             rate_limit_bytes(*limits.max_download_speed));
        session.apply_settings(std::move(settings));
        spdlog::info("TorrentSyncer: new speed limits: {}", params.dump());
    }
}

void TorrentSyncer::log_session_progress() {
    // Popping alerts here also feeds guard_ and fills the session log sent with this progress.
    pop_alerts();
    const json logs = get_session_logs();

    std::vector<std::pair<std::string, lt::torrent_status>> torrents;
    for (const Mod& mod : mods) {
        if (!handle_valid(mod)) continue;
        // While any valid torrent lacks metadata, the player sees the metadata line at 0 and no
        // sums.
        if (!state(mod)->status.has_metadata) {
            result_queue.progress(SyncProgress{.msg = "Downloading metadata...", .log = logs}, 0.0);
            return;
        }
        torrents.emplace_back(mod.foldername, state(mod)->status);
    }

    const SessionProgress progress = sum_progress(torrents);
    std::string eta_text;
    // An ETA is computed only while syncing, not while checking.
    if (progress.action() == "Syncing:")
        eta_text = eta->calculate_eta(progress.download_rate, progress.total, progress.downloaded);
    const std::string text = session_progress_text(progress, eta_text);
    const double fraction = progress.fraction();
    SyncProgress message;
    message.msg = text;
    message.mods.emplace();
    // Per-mod fractions are sent only while the sync is incomplete; a complete sync sends an empty
    // mods list.
    if (fraction != 1.0) {
        for (std::size_t i = 0; i < progress.unfinished.size(); ++i) {
            const std::string& name = progress.unfinished[i];
            // The launcher's own record is no mod of the player's.
            if (std::any_of(mods.begin(), mods.end(),
                            [&](const Mod& m) { return m.is_launcher && m.foldername == name; }))
                continue;
            message.mods->push_back(name);
            message.mod_fractions[name] = progress.unfinished_fractions[i];
        }
    }
    message.done_bytes = progress.downloaded;
    message.total_bytes = progress.total;
    message.log = logs;
    // The stall watch counts only time when data is expected: not in a seeding sync, not once
    // complete, and not while checking.
    const bool downloading = !just_seed_ && fraction != 1.0 && !progress.checking;
    message.stalled =
        stall_.update(progress.downloaded, progress.peers, downloading, SteadyClock::now());
    if (message.stalled) spdlog::warn("Sync: {}", *message.stalled);
    result_queue.progress(message, fraction);
    if (fraction != 1.0) spdlog::info("Progress: {}", text);
}

void TorrentSyncer::log_torrent_progress(const Mod& mod) const {
    if (!handle_valid(mod)) return;
    if (auto line = torrent_progress_line(mod.foldername, state(mod)->status))
        spdlog::info("{}", *line);
}

json TorrentSyncer::get_session_logs() {
    // Moving the log out and resetting it hands each logged alert to exactly one progress message.
    json logs = std::move(session_logs_);
    session_logs_ = json::array();
    return logs;
}

void TorrentSyncer::wait_for_changes(SteadyClock::time_point deadline) {
    // Alerts without a state change keep the wait going until the deadline, and a timeout returns
    // too.
    for (auto now = SteadyClock::now(); now < deadline; now = SteadyClock::now()) {
        if (!session.wait_for_alert(std::chrono::duration_cast<lt::time_duration>(deadline - now)))
            return;
        if (pop_alerts()) return;
    }
}

bool TorrentSyncer::pop_alerts() {
    std::vector<lt::alert*> alerts;
    session.pop_alerts(&alerts);
    bool changed = false;
    for (const lt::alert* alert : alerts) {
        log_alert(*alert);
        guard_.note_alert(*alert, mods);
        // Every alert is logged and shown to guard_, even after a state change has been found.
        changed = changed || tells_state_change(*alert);
    }
    return changed;
}

void TorrentSyncer::log_alert(const lt::alert& alert) {
    const std::string message = decode_utf8(alert.message(), ErrorMode::ignore);
    const auto category = static_cast<std::uint32_t>(alert.category());
    spdlog::info("Alerts: Category: {}, Message: {}", category, message);
    // The same text is queued for the next progress message.
    session_logs_.push_back({{"message", message}, {"category", category}});
}

bool TorrentSyncer::refuse_short_disk() {
    // Checked once, before any torrent is added.
    const auto text = DownloadGuard::check_room(mods, ShortageMoment::before_download);
    if (!text) return false;
    spdlog::error("Sync: {}", *text);
    report_failure({{"msg", *text}});
    return true;
}

void TorrentSyncer::check_downloads() {
    // Download checks apply only to a downloading sync that is still running; a problem found here
    // ends the sync.
    if (just_seed_ || force_termination) return;
    const auto text = guard_.check(mods, SteadyClock::now());
    if (!text) return;
    spdlog::error("Sync: {}", *text);
    report_failure({{"msg", *text}});
    force_termination = true;
}

void TorrentSyncer::report_failure(const json& data) {
    // Only the first failure reaches the launcher; later ones only keep the sync marked as failed.
    if (!failed_) result_queue.reject(data);
    failed_ = true;
}

}  // namespace veltmark
