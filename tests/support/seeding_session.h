/*
 * Produces bencoded resume data for a folder that is already complete on disk. seeded_resume_data
 * runs a private loopback libtorrent session and adds the torrent. It waits for the check,
 * requires the torrent to be seeding, asks for resume data with the disk cache flushed, then
 * appends the list from file_sizes_on_disk and bencodes it all. Any failure, or no resume data
 * within 60 seconds, throws.
 */
#pragma once
// Real resume data for a complete mod folder: a libtorrent session checks the
// folder against its torrent, seeds it and saves its resume data, to which the
// "file sizes" list ([size, mtime] per torrent file, pad files left out) is
// added the way the syncer stores it.
#include <sys/stat.h>

#include <chrono>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/write_resume_data.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace veltmark::test {

// Gives one [size, mtime seconds] list per non-pad file, in the torrent's file order, read from
// the files as they are now; a missing file throws.
inline lt::entry::list_type file_sizes_on_disk(const lt::torrent_info& info,
                                               const std::string& save_path) {
    lt::entry::list_type sizes;
    const lt::file_storage& files = info.files();
    for (const lt::file_index_t index : files.file_range()) {
        if (files.pad_file_at(index)) continue;
        struct stat st {};
        const std::string path = files.file_path(index, save_path);
        if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
        lt::entry::list_type pair;
        pair.emplace_back(static_cast<std::int64_t>(st.st_size));
        pair.emplace_back(static_cast<std::int64_t>(st.st_mtim.tv_sec));
        sizes.emplace_back(std::move(pair));
    }
    return sizes;
}

// Throws when the folder's data does not match the torrent (it never seeds).
inline std::string seeded_resume_data(const std::string& torrent_bytes,
                                      const std::string& save_path) {
    lt::settings_pack pack;
    // Port 0 lets the system pick a free port. With DHT, local discovery, UPnP and NAT-PMP off,
    // the session reaches no outside peers.
    pack.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
    pack.set_bool(lt::settings_pack::enable_dht, false);
    pack.set_bool(lt::settings_pack::enable_lsd, false);
    pack.set_bool(lt::settings_pack::enable_upnp, false);
    pack.set_bool(lt::settings_pack::enable_natpmp, false);
    // Only these alert categories are posted, and the loop below needs the checked and resume-data
    // alerts from them.
    pack.set_int(lt::settings_pack::alert_mask,
                 static_cast<int>(lt::alert_category::status | lt::alert_category::error |
                                  lt::alert_category::storage));
    lt::session session(pack);

    lt::add_torrent_params params;
    params.ti = std::make_shared<lt::torrent_info>(
        lt::span<const char>(torrent_bytes.data(),
                             static_cast<std::ptrdiff_t>(torrent_bytes.size())),
        lt::from_span);
    params.save_path = save_path;
    const lt::torrent_handle handle = session.add_torrent(params);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool checked = false, saved = false;
    lt::entry resume;
    while (!saved) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("no resume data from the seeding session");
        // Waits at most 200 ms, so the deadline is checked at least that often even with no
        // alerts.
        session.wait_for_alert(std::chrono::milliseconds(200));
        std::vector<lt::alert*> alerts;
        session.pop_alerts(&alerts);
        for (lt::alert* alert : alerts) {
            if (lt::alert_cast<lt::torrent_checked_alert>(alert)) {
                // A check that leaves the torrent not seeding means the folder's data differs from
                // the torrent.
                if (!handle.status().is_seeding)
                    throw std::runtime_error("the folder does not match its torrent");
                checked = true;
                handle.save_resume_data(lt::torrent_handle::flush_disk_cache);
            } else if (auto* done = lt::alert_cast<lt::save_resume_data_alert>(alert)) {
                resume = lt::write_resume_data(done->params);
                // Resume data counts only after the check has been seen; data saved earlier leaves
                // the loop waiting.
                saved = checked;
            } else if (auto* failed = lt::alert_cast<lt::save_resume_data_failed_alert>(alert)) {
                throw std::runtime_error("save_resume_data failed: " + failed->message());
            }
        }
    }
    // Added after the save, so the sizes and times describe the files as they stand after the
    // check.
    resume["file sizes"] = file_sizes_on_disk(*params.ti, save_path);
    std::string bytes;
    lt::bencode(std::back_inserter(bytes), resume);
    return bytes;
}

}  // namespace veltmark::test
