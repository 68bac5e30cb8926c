/*
 * Decides when a sync's downloads must stop and gives the player the reason. note_alert feeds
 * libtorrent's hash and web-seed failures into one DownloadWatch per mod folder. check, run on
 * each report, tests disk room first and then each watch's progress. explain_error turns a
 * torrent's full-disk error into the same shortage text. Room checks build FolderNeed values from
 * each mod's torrent and pass them to find_disk_shortage.
 */
#include "sync/download_guard.h"

#include <spdlog/spdlog.h>

#include <boost/system/error_code.hpp>
#include <filesystem>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/torrent_info.hpp>

#include "sync/torrent_file_list.h"
#include "sync/torrent_state.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

bool has_torrent(const Mod& mod) {
    return mod.torrent_state && mod.torrent_state->libtorrent_params.ti;
}

bool download_complete(const Mod& mod) {
    // Dereferences torrent_state, so callers must test has_torrent first.
    return mod.finished_hook_ran || mod.torrent_state->status.is_seeding;
}

const Mod* mod_of(const lt::torrent_handle& handle, const std::vector<Mod>& mods) {
    for (const Mod& mod : mods)
        if (mod.torrent_state && mod.torrent_state->torrent_handle == handle) return &mod;
    return nullptr;
}

bool is_disk_full(const lt::error_code& ec) {
    return ec == boost::system::errc::no_space_on_device;
}

std::optional<std::string> shortage_text(const std::vector<Mod>& mods, ShortageMoment moment,
                                         bool incomplete_only) {
    std::vector<FolderNeed> needs;
    for (const Mod& mod : mods) {
        // With incomplete_only, finished mods drop out so their files are not counted again; mods
        // without torrent metadata are never measured.
        if (!has_torrent(mod) || (incomplete_only && download_complete(mod))) continue;
        const auto& info = *mod.torrent_state->libtorrent_params.ti;
        needs.push_back({mod.foldername, mod.get_full_path(),
                         bytes_still_needed(torrent_file_list(info), mod.parent_location.value())});
    }
    const std::optional<DiskShortage> shortage = find_disk_shortage(needs);
    if (!shortage) return std::nullopt;
    return disk_shortage_text(*shortage, moment);
}

}  // namespace

void DownloadGuard::note_alert(const lt::alert& alert, const std::vector<Mod>& mods) {
    if (const auto* failed = lt::alert_cast<lt::hash_failed_alert>(&alert)) {
        if (const Mod* mod = mod_of(failed->handle, mods))
            watches_[mod->foldername].piece_failed(static_cast<int>(failed->piece_index));
    } else if (const auto* seed = lt::alert_cast<lt::url_seed_alert>(&alert)) {
        if (const Mod* mod = mod_of(seed->handle, mods)) {
            // A libtorrent error code is preferred; otherwise the alert's own message is used, and
            // invalid UTF-8 in it is skipped when decoding.
            const std::string error =
                seed->error ? seed->error.message() : std::string(seed->error_message());
            watches_[mod->foldername].web_seed_failed(seed->server_url(),
                                                      decode_utf8(error, ErrorMode::ignore));
        }
    }
}

std::optional<std::string> DownloadGuard::check_room(const std::vector<Mod>& mods,
                                                     ShortageMoment moment) {
    // Before the download every torrent counts; after that, finished mods already hold their room
    // and are left out.
    return shortage_text(mods, moment, moment != ShortageMoment::before_download);
}

std::optional<std::string> DownloadGuard::check(const std::vector<Mod>& mods,
                                                Clock::time_point now) {
    // Room is checked before stalls so that a full disk is reported as such, not as a torrent that
    // stopped verifying.
    if (auto text = check_room(mods, ShortageMoment::during_download)) return text;
    for (const Mod& mod : mods) {
        if (!mod.torrent_state || !mod.torrent_state->torrent_handle.is_valid()) continue;
        const lt::torrent_status& status = mod.torrent_state->status;
        // Only libtorrent's downloading state, unpaused and without error, counts, so a paused or
        // failed torrent clears its stall clock.
        const bool downloading = status.state == lt::torrent_status::downloading &&
                                 !(status.flags & lt::torrent_flags::paused) && !status.errc;
        DownloadWatch& watch = watches_[mod.foldername];
        watch.update(status.total_wanted_done, downloading, now);
        if (auto text = watch.verdict(mod.foldername, limits_, now)) return text;
    }
    return std::nullopt;
}

std::optional<std::string> DownloadGuard::explain_error(const Mod& mod,
                                                        const std::vector<Mod>& mods) {
    const lt::error_code& error = mod.torrent_state->status.errc;
    // A write that found the disk full can leave libtorrent reading a file
    // shorter than the torrent's: the full disk is the cause then too.
    if (!is_disk_full(error) && error != lt::errors::file_too_short) return std::nullopt;
    if (auto text = check_room(mods, ShortageMoment::disk_full)) return text;
    // With room now free, file_too_short on its own is not blamed on the disk.
    if (!is_disk_full(error)) return std::nullopt;
    // Room was made since: still the cause, told for this mod alone.
    DiskShortage shortage{{mod.parent_location.value()}, {mod.foldername}, 0, 0};
    if (has_torrent(mod))
        shortage.needed =
            bytes_still_needed(torrent_file_list(*mod.torrent_state->libtorrent_params.ti),
                               mod.parent_location.value());
    std::error_code ec;
    shortage.available = std::filesystem::space(u_to_fs(mod.parent_location.value()), ec).available;
    if (ec) shortage.available = 0;
    return disk_shortage_text(shortage, ShortageMoment::disk_full);
}

}  // namespace veltmark
