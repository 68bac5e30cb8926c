#pragma once
// A task function run on a thread of this process, as the launcher's window
// runs it in a child: its messages come back in order, commands go to it.
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "tasks/connection_wrapper.h"
#include "tasks/message_pipe.h"

namespace veltmark::headless {

class InProcessTask {
  public:
    using Body = std::function<void(ConnectionWrapper&)>;

    InProcessTask(std::string action, Body body);
    // Asks a task still running to terminate and waits for its end.
    ~InProcessTask();
    InProcessTask(const InProcessTask&) = delete;
    InProcessTask& operator=(const InProcessTask&) = delete;

    // The next message ({"status": "progress"|"resolve"|"reject", "data", ...}),
    // waiting up to `wait`; nothing when none came.
    std::optional<nlohmann::json> next(std::chrono::milliseconds wait);
    // A command map for the task, such as {"command": "terminate"}.
    void send(const nlohmann::json& command);

  private:
    std::shared_ptr<MessagePipe> ours_;
    std::unique_ptr<ConnectionWrapper> connection_;
    std::thread thread_;
};

// The end of a task: its resolve's or reject's data.
struct TaskEnd {
    bool resolved = false;
    nlohmann::json data;
};

// Runs the task to its end, handing each progress to `on_progress`; `stop`
// is asked between messages and, once true, the task is told to terminate.
TaskEnd run_to_end(InProcessTask& task,
                   const std::function<void(const nlohmann::json& message)>& on_progress,
                   const std::function<bool()>& stop = {});

}  // namespace veltmark::headless
