#pragma once
// What stops a download that cannot end well, with a text for the player: a
// disk without room for what the torrents still have to write, and a torrent
// whose data never verifies. Part of the torrent syncer.
#include <chrono>
#include <libtorrent/fwd.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sync/disk_space.h"
#include "sync/download_watch.h"
#include "sync/mod.h"

namespace veltmark {

class DownloadGuard {
  public:
    using Clock = DownloadWatch::Clock;

    void set_limits(DownloadWatchLimits limits) { limits_ = limits; }

    // Counts the pieces that failed their check and the web seeds' errors.
    void note_alert(const lt::alert& alert, const std::vector<Mod>& mods);

    // The disks' room against what the mods not yet complete still need; the
    // text when one disk has too little.
    static std::optional<std::string> check_room(const std::vector<Mod>& mods,
                                                 ShortageMoment moment);

    // Once per report while downloading: the room left, then each torrent's progress.
    std::optional<std::string> check(const std::vector<Mod>& mods, Clock::time_point now);

    // The player's text for a torrent in libtorrent's error state when the
    // cause is a full disk; nothing for any other error.
    static std::optional<std::string> explain_error(const Mod& mod, const std::vector<Mod>& mods);

  private:
    DownloadWatchLimits limits_;
    std::map<std::string, DownloadWatch> watches_;  // by folder name
};

}  // namespace veltmark
