/*
 * Runs a task body on its own thread behind a queue pipe. The ConnectionWrapper holds one end for
 * the body, and ours_ keeps the other for next and send. An exception escaping the body is caught
 * and turned into a reject carrying a crash report, which run_to_end reads like any other end.
 */
#include "headless/in_process_task.h"

#include "tasks/message_names.h"
#include "utils/crash_report.h"
#include "utils/stack_trace.h"

namespace veltmark::headless {

namespace {

constexpr std::chrono::milliseconds POLL{20};

}  // namespace

InProcessTask::InProcessTask(std::string action, Body body) {
    auto [theirs, ours] = make_queue_pipe();
    ours_ = ours;
    // The thread reaches connection_ through this, so the connection must exist before the thread
    // starts and outlive it; the destructor's join keeps that order.
    connection_ = std::make_unique<ConnectionWrapper>(std::move(action), theirs, true);
    thread_ = std::thread([this, body = std::move(body)] {
        // As in a child: no failure leaves the task, it becomes a reject with its report.
        try {
            body(*connection_);
        } catch (...) {
            connection_->reject({{"details", subprocess_error_report(std::current_exception(),
                                                                     last_thrown_stack())}});
        }
    });
}

InProcessTask::~InProcessTask() {
    if (thread_.joinable()) {
        // Terminate goes out first, so a body that heeds commands can finish; join then waits
        // however long the body takes.
        send({{message::COMMAND, message::TERMINATE}});
        thread_.join();
    }
}

std::optional<nlohmann::json> InProcessTask::next(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Polls every 20 ms until a message arrives or the deadline passes; a zero wait still
        // tries once.
        Received r = ours_->try_receive();
        if (r.status == ReceiveStatus::message) return std::move(r.message);
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(POLL);
    }
}

void InProcessTask::send(const nlohmann::json& command) {
    ours_->send(command);
}

TaskEnd run_to_end(InProcessTask& task,
                   const std::function<void(const nlohmann::json& message)>& on_progress,
                   const std::function<bool()>& stop) {
    bool stop_sent = false;
    for (;;) {
        // Terminate is sent at most once, after which stop is no longer asked, and the loop keeps
        // reading until the task resolves or rejects.
        if (stop && !stop_sent && stop()) {
            task.send({{message::COMMAND, message::TERMINATE}});
            stop_sent = true;
        }
        auto received = task.next(std::chrono::milliseconds(200));
        // Empty waits and non-object messages are skipped, and messages with any other status are
        // dropped.
        if (!received || !received->is_object()) continue;
        const std::string status = received->value(message::STATUS, "");
        const nlohmann::json data = received->value(message::DATA, nlohmann::json());
        if (status == message::RESOLVE) return {true, data};
        if (status == message::REJECT) return {false, data};
        if (status == message::PROGRESS && on_progress) on_progress(*received);
    }
}

}  // namespace veltmark::headless
