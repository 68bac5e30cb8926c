#pragma once
// opentracker as a child process on 127.0.0.1, serving only the info-hashes it
// is started with. Its address is known before the start, so that torrents
// can name it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/spawn.h"

namespace veltmark::demo {

inline constexpr const char* OPENTRACKER = "/usr/bin/opentracker";

class Tracker {
  public:
    // The tracker keeps its whitelist in folder (made world-readable: it
    // changes root there and drops its privileges). Port 0 picks a free one.
    Tracker(std::filesystem::path folder, int port = 0);
    // Stops the tracker and waits for its end.
    ~Tracker();
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    int port() const { return port_; }
    std::string announce_url() const;
    // Starts opentracker and waits until it listens; throws std::runtime_error
    // when it does not.
    void start(const std::vector<std::string>& info_hashes_hex);
    // The tracker's process id once started, else -1.
    int pid() const;
    // Stops it (SIGTERM) and reaps it; nothing when it is not running.
    void stop();

  private:
    std::filesystem::path folder_;
    int port_;
    std::optional<platform::ChildProcess> process_;
};

}  // namespace veltmark::demo
