#pragma once
// The libtorrent objects that the sync task keeps for one mod. Only the sync
// task includes this header; Mod holds it through an opaque pointer.
#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

namespace veltmark {

struct TorrentState {
    // The parameters with which the torrent is added to the session.
    libtorrent::add_torrent_params libtorrent_params;
    libtorrent::torrent_handle torrent_handle;
    // The status as last polled.
    libtorrent::torrent_status status;
};

}  // namespace veltmark
