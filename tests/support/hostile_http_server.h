#pragma once
// A master server that misbehaves, on 127.0.0.1: it trickles, never ends a
// body, inflates a small gzip body to a large one, or redirects. Written on
// plain sockets so that every byte and every pause is the test's own.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace veltmark::test {

class HostileHttpServer {
  public:
    struct Reply {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // The body goes out one byte at a time, with this pause before each.
        std::chrono::milliseconds byte_pause{0};
        // After the body, the body again and again until the client leaves
        // (no length is announced).
        bool endless = false;
        // A pause before the status line.
        std::chrono::milliseconds delay{0};
    };

    // The body, one byte per pause.
    static Reply trickle(std::string body, std::chrono::milliseconds pause);
    // chunk repeated for ever.
    static Reply endless(std::string chunk);
    // A gzip body (Content-Encoding: gzip) that inflates to inflated_bytes zeros.
    static Reply gzip_bomb(std::size_t inflated_bytes);
    // 302 to location, after a pause.
    static Reply redirect(const std::string& location,
                          std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    static Reply ok(std::string body, const std::string& content_type = "application/octet-stream");

    explicit HostileHttpServer(std::map<std::string, Reply> routes);
    ~HostileHttpServer();
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    int port() const { return port_; }
    std::string host() const;
    std::string url(const std::string& path) const;
    // Requests received for the path so far.
    int requests(const std::string& path) const;
    // Replies to the path whose client went away before they ended.
    int abandoned(const std::string& path) const;

  private:
    void accept_loop();
    void serve(int fd);
    bool send_all(int fd, const std::string& bytes);

    std::map<std::string, Reply> routes_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, int> requests_;
    std::map<std::string, int> abandoned_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace veltmark::test
