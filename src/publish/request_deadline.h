#pragma once
// A time limit for each blocking request on a connection: a request still
// unanswered at its deadline has the connection's socket shut down, so that
// the blocked call returns with an error instead of waiting for ever.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace veltmark {

class RequestDeadline {
  public:
    explicit RequestDeadline(std::chrono::milliseconds limit);
    ~RequestDeadline();
    RequestDeadline(const RequestDeadline&) = delete;
    RequestDeadline& operator=(const RequestDeadline&) = delete;

    // Watches the socket while alive; the socket must stay open meanwhile.
    class Armed {
      public:
        explicit Armed(RequestDeadline& owner) : owner_(owner) {}
        ~Armed() { owner_.disarm(); }
        Armed(const Armed&) = delete;
        Armed& operator=(const Armed&) = delete;

      private:
        RequestDeadline& owner_;
    };
    [[nodiscard]] Armed arm(std::intptr_t socket);

    // The last request armed ran out of time and its socket was shut down.
    bool expired() const;
    std::chrono::milliseconds limit() const { return limit_; }

  private:
    void disarm();
    void watch();

    const std::chrono::milliseconds limit_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::intptr_t socket_ = -1;
    bool expired_ = false;
    bool stopping_ = false;
    std::thread watcher_;
};

}  // namespace veltmark
