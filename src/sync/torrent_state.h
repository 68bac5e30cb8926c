#pragma once
// The libtorrent objects that the sync task keeps for one mod. Only the sync
// task includes this header; Mod holds it through an opaque pointer.
#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/entry.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>
#include <optional>

namespace veltmark {

struct TorrentState {
    // The parameters with which the torrent is added to the session.
    libtorrent::add_torrent_params libtorrent_params;
    libtorrent::torrent_handle torrent_handle;
    // The status as last polled.
    libtorrent::torrent_status status;
    // The files' sizes and times ("file sizes" of the resume data) taken when
    // the clean-up of the seed had succeeded: what the data was verified as.
    std::optional<libtorrent::entry> verified_file_sizes;
};

}  // namespace veltmark
