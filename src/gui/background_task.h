#pragma once
// A background task as the UI thread sees it. The task function runs in a
// child process of this program (or on a thread); the UI clock polls it every
// 0.1 s, handles at most one message per tick and calls the owner's handlers:
// progress any number of times, then resolve or reject exactly once.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "gui/task_child.h"
#include "tasks/task_protocol.h"

namespace veltmark {

enum class TaskState { pending, closing_for_resolve, closing_for_reject, resolved, rejected };

// "pending", "closing_for_resolve", ...
const char* to_string(TaskState state);

class BackgroundTask : public QObject, public std::enable_shared_from_this<BackgroundTask> {
    Q_OBJECT

  public:
    using ProgressHandler = std::function<void(const nlohmann::json& data, double percentage)>;
    using ResultHandler = std::function<void(const nlohmann::json& data)>;

    static constexpr std::chrono::milliseconds HANDLE_MESSAGES_INTERVAL{100};
    static constexpr std::chrono::milliseconds JOIN_TIMEOUT_GRANULATION{100};
    // How long the application's stop waits for its children to end.
    static constexpr std::chrono::milliseconds STOP_TIMEOUT{10000};

    // The call's arguments are the task's own copy.
    BackgroundTask(TaskContext context, TaskCall call, bool use_threads = false);
    ~BackgroundTask() override;

    // Starts the child and the polling. The BackgroundTask must be owned by a shared_ptr;
    // it keeps itself alive until it is closed. A BackgroundTask runs once.
    void run();

    void add_progress_handler(ProgressHandler handler);
    // Called once with the data; at once when the task has already resolved.
    void add_resolve_handler(ResultHandler handler);
    // Called once with the data; at once when the task has already been rejected.
    void add_reject_handler(ResultHandler handler);
    // Adds the given handlers; empty ones are skipped.
    void then(ResultHandler resolve, ResultHandler reject = {}, ProgressHandler progress = {});

    // True unless resolved or rejected (a closing task is still open).
    bool is_open() const;
    // Sends {"command", "params"} ("params" only when not empty); dropped once the child has ended.
    void send_message(const std::string& command, const nlohmann::json& params = nullptr);
    // Asks the task to finish; its final resolve or reject is still handled.
    void request_termination();
    // Asks the task to finish and drops every handler: nothing of it is heard again.
    void request_termination_and_break_promises();

    TaskState state() const { return state_; }
    const std::string& action_name() const { return action_name_; }
    bool use_threads() const { return use_threads_; }
    // The data and the whole message of the resolve or reject, once it has arrived.
    const nlohmann::json& last_data() const { return last_data_; }
    const nlohmann::json& last_message() const { return last_message_; }
    // Whether the child process or thread still runs.
    bool child_running() const;

    // The application's stop: sends "terminate" to every open task and drops
    // its handlers, waits up to timeout in all for the children to end (a
    // seeding sync saves its resume data first), then kills the child
    // processes still running. A thread cannot be killed; it is left to the
    // process's exit. Returns the number of children left running.
    static int stop_all_children(std::chrono::milliseconds timeout = STOP_TIMEOUT);

  private:
    void poll();
    void handle_message(const nlohmann::json& received);
    void finish(TaskState final_state);
    void call_result_handlers(std::vector<ResultHandler>& handlers);

    TaskContext context_;
    TaskCall call_;
    std::string action_name_;
    bool use_threads_;
    TaskState state_ = TaskState::pending;
    bool started_ = false;
    bool promises_broken_ = false;
    std::vector<ProgressHandler> progress_handlers_;
    std::vector<ResultHandler> resolve_handlers_;
    std::vector<ResultHandler> reject_handlers_;
    nlohmann::json last_data_;
    nlohmann::json last_message_;
    std::unique_ptr<TaskChild> child_;
    QTimer timer_;
};

struct TaskHandlers {
    BackgroundTask::ResultHandler resolve;
    BackgroundTask::ResultHandler reject;
    BackgroundTask::ProgressHandler progress;
};

// Builds a BackgroundTask for the call, registers the handlers (resolve,
// reject, progress) with then() before anything else, runs it and returns it.
// Failures inside the task reach the reject handlers as {"details": report}.
std::shared_ptr<BackgroundTask> start_protected_task(
    const TaskContext& context, TaskCall call, std::optional<TaskHandlers> handlers = std::nullopt,
    bool use_threads = false);

// start_protected_task for the task of protocol P: its function, action and arguments.
template <TaskProtocol P>
std::shared_ptr<BackgroundTask> start_task(const TaskContext& context, const typename P::Args& args,
                                           std::optional<TaskHandlers> handlers = std::nullopt,
                                           bool use_threads = false) {
    return start_protected_task(context, task_call<P>(args), std::move(handlers), use_threads);
}

}  // namespace veltmark
