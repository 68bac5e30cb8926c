#pragma once
// A libtorrent session that seeds torrents from folders already complete on
// disk, alone on one loopback address: the master's own peer.
#include <cstdint>
#include <libtorrent/fwd.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltmark {

// The torrent's v1 info-hash as 40 hexadecimal digits.
std::string info_hash_hex(std::string_view torrent_bytes);

class Seeder {
  public:
    // Listens on address:port (0: a free port).
    explicit Seeder(const std::string& address, int port = 0);
    ~Seeder();
    Seeder(const Seeder&) = delete;
    Seeder& operator=(const Seeder&) = delete;

    // Seeds the torrent whose root directory lies in save_path, trusting the
    // data, and waits until its tracker has answered (a tracker still starting
    // is asked again). Throws std::runtime_error when none answers in time.
    void seed(const std::string& torrent_bytes, const std::string& save_path);
    // Payload bytes sent so far over all torrents.
    std::int64_t uploaded() const;
    // Limits the upload, loopback peers included; 0 for none.
    void set_upload_limit(int bytes_per_second);
    // The port it listens on.
    int listen_port() const;

  private:
    std::unique_ptr<lt::session> session_;
    // Declared only: its includers need no libtorrent headers.
    std::vector<lt::torrent_handle> handles_;
};

}  // namespace veltmark
