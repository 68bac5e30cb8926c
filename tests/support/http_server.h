#pragma once
// A real HTTP server on 127.0.0.1 for the duration of a test.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace veltmark::test {

class HttpServer {
  public:
    // Adds the routes, then listens on the loopback port (a free one for 0)
    // until destroyed.
    explicit HttpServer(const std::function<void(httplib::Server&)>& routes, int port = 0);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:<port>"
    std::string host() const;
    std::string url(const std::string& path) const;

    // For handlers that stall: waits for the duration, or less when the server stops.
    void pause(std::chrono::milliseconds duration);

  private:
    httplib::Server server_;
    int port_ = -1;
    std::atomic<bool> listen_ended_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable stopping_cv_;
    bool stopping_ = false;
};

// A loopback port on which nothing listens.
int closed_port();

}  // namespace veltmark::test
