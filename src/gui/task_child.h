#pragma once
// The running side of a BackgroundTask as the UI thread sees it: a child process of this
// program speaking JSON lines, or a thread with two in-memory queues.
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tasks/task_protocol.h"
#include "tasks/task_table.h"

namespace veltmark {

// What starting a task needs.
struct TaskContext {
    // Process mode: this program, started with "--background-task".
    QString executable;
    // Thread mode: where the task function is found.
    const TaskTable* table = nullptr;
    // Passed to the child, which appends its log lines there besides standard error.
    std::optional<std::string> log_file;
    // Thread mode: what the task works with (a child finds its own).
    std::shared_ptr<const CoreContext> core;

    // This program (QCoreApplication's file) with the given table.
    static TaskContext for_this_program(const TaskTable* table = nullptr,
                                        std::optional<std::string> log_file = std::nullopt);
};

class TaskChild {
  public:
    virtual ~TaskChild() = default;

    virtual bool running() = 0;
    // Waits up to timeout for the end (without limit when negative); true once ended.
    virtual bool wait_for_end(std::chrono::milliseconds timeout) = 0;
    // The next message without waiting; lines that are not messages are logged and skipped.
    virtual std::optional<nlohmann::json> next_message() = 0;
    // Sends a command; false once the child has ended.
    virtual bool send(const nlohmann::json& command) = 0;
    // The reject text for a child that ended without a result.
    virtual std::string unexpected_end_text(const std::string& action_name) = 0;
    // Ends a child process at once and waits for its end; false for a thread,
    // which cannot be ended from outside.
    virtual bool kill() = 0;
};

// Starts this program in child mode and writes the call's envelope as its first input line.
std::unique_ptr<TaskChild> start_process_child(const TaskContext& context, const TaskCall& call);

// Runs the call's function of the context's table through the protected call on a thread.
std::unique_ptr<TaskChild> start_thread_child(const TaskContext& context, const TaskCall& call);

std::string unexpected_process_end_text(const std::string& action_name, std::int32_t exit_code);
std::string unexpected_thread_end_text(const std::string& action_name);

}  // namespace veltmark
