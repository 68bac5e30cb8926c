#pragma once
// The task side of a background task's pipe, handed to every task function as
// its first argument.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tasks/message_pipe.h"
#include "utils/core_context.h"

namespace veltmark {

class ConnectionWrapper {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using ParentCheck = std::function<bool()>;

    static constexpr std::chrono::seconds PING_SEND_INTERVAL{5};
    static constexpr std::chrono::seconds PING_MAX_TIMEOUT{10};

    // parent_running answers whether the UI process still exists (process
    // mode). The context is what the task works with; a task that needs one
    // and was given none fails (a programming error).
    ConnectionWrapper(std::string action_name, std::shared_ptr<MessagePipe> pipe, bool use_threads,
                      std::shared_ptr<const CoreContext> context = nullptr,
                      ParentCheck parent_running = {}, Clock clock = {});

    void progress(const nlohmann::json& data, double percentage = 0.0);
    void resolve(const nlohmann::json& data);
    void reject(const nlohmann::json& data);

    // The next command map without waiting, or nothing. A "__pong__" is consumed.
    std::optional<nlohmann::json> receive_message();

    // Without waiting: whether "terminate" has arrived or the user interface is gone.
    // Other commands read meanwhile stay for receive_message, in order.
    bool stop_requested();

    // Keep-alive of process mode; returns at once in thread mode.
    void ping();

    const std::string& action_name() const { return action_name_; }
    // Throws std::logic_error when the task was started without one.
    const CoreContext& context() const;
    // Set by any failure of the pipe, also by the end of incoming commands
    // (a headless run has none).
    bool broken_pipe() const { return broken_pipe_; }
    // The user interface is gone: a message could not be written, or a ping
    // went unanswered and the parent process no longer runs.
    bool parent_gone() const { return parent_gone_; }
    // False while a ping waits for its "__pong__".
    bool ping_answered() const { return ping_answered_; }
    bool use_threads() const { return use_threads_; }

  private:
    void send_message(const nlohmann::json& message);
    std::optional<nlohmann::json> take_message();

    std::string action_name_;
    std::shared_ptr<MessagePipe> pipe_;
    bool use_threads_;
    std::shared_ptr<const CoreContext> context_;
    ParentCheck parent_running_;
    Clock clock_;
    bool broken_pipe_ = false;
    bool parent_gone_ = false;
    bool ping_answered_ = true;
    bool stop_requested_ = false;
    std::deque<nlohmann::json> held_;
    std::chrono::steady_clock::time_point last_ping_;
};

// A task function: found by name in the task table.
using TaskFunction = void (*)(ConnectionWrapper& connection, const nlohmann::json& args);

}  // namespace veltmark
