#pragma once
// A real BitTorrent swarm on loopback: opentracker as the tracker and a
// libtorrent session as the seeder, plus the torrents they serve.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <libtorrent/fwd.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "demo/tracker.h"
#include "support/temp_dir.h"
#include "sync/seeder.h"

namespace veltmark::test {

// Files of pseudo-random content (the same for the same seed) under a folder:
// relative path and size.
using FileSizes = std::vector<std::pair<std::string, std::int64_t>>;
void write_random_files(const std::filesystem::path& folder, const FileSizes& files,
                        unsigned seed = 1);

// The bencoded v1 torrent of a folder, its root directory named after the folder.
std::string make_torrent(const std::filesystem::path& folder, const std::string& announce_url);
// The torrent's info-hash as 40 hexadecimal digits.
using veltmark::info_hash_hex;

// opentracker on a free loopback port, serving only the info-hashes it is
// started with. The address is known before the start, so that torrents can
// name it.
class Tracker {
  public:
    Tracker() : tracker_(root_ / "tracker") {}

    std::string announce_url() const { return tracker_.announce_url(); }
    // Starts opentracker and waits until it listens.
    void start(const std::vector<std::string>& info_hashes_hex) { tracker_.start(info_hashes_hex); }

  private:
    TempDir root_;
    demo::Tracker tracker_;
};

// Session settings for swarms on loopback: listen on the given loopback
// address only, TCP only, several peers per address, no discovery beyond the
// tracker, quick reconnects.
void loopback_settings(lt::settings_pack& pack, const std::string& address = "127.0.0.1");

// A libtorrent session that seeds torrents from folders already complete on
// disk, listening on its own loopback address.
class Seeder : public veltmark::Seeder {
  public:
    explicit Seeder(const std::string& address = "127.0.0.2") : veltmark::Seeder(address) {}
};

}  // namespace veltmark::test
