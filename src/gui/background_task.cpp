/*
 * Drives a BackgroundTask from the UI thread. run starts a TaskChild and a QTimer whose poll reads
 * at most one message per tick, and handle_message dispatches progress, resolve, reject or ping.
 * Resolve and reject first set a closing state; finish runs the result handlers, stops polling and
 * drops the child only once the child has ended. While open, each task holds a shared_ptr to
 * itself in open_tasks, which stop_all_children walks at shutdown.
 */
#include "gui/background_task.h"

#include <spdlog/spdlog.h>

#include <QCoreApplication>
#include <algorithm>
#include <stdexcept>

#include "tasks/message_names.h"

namespace veltmark {

namespace {

using nlohmann::json;

// The open tasks, which keep themselves alive here until they close. Never
// destroyed: it outlives the application object.
std::vector<std::shared_ptr<BackgroundTask>>& open_tasks() {
    static auto* tasks = new std::vector<std::shared_ptr<BackgroundTask>>;
    return *tasks;
}

}  // namespace

const char* to_string(TaskState state) {
    switch (state) {
        case TaskState::pending:
            return "pending";
        case TaskState::closing_for_resolve:
            return "closing_for_resolve";
        case TaskState::closing_for_reject:
            return "closing_for_reject";
        case TaskState::resolved:
            return "resolved";
        case TaskState::rejected:
            return "rejected";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

BackgroundTask::BackgroundTask(TaskContext context, TaskCall call, bool use_threads)
    : context_(std::move(context)),
      call_(std::move(call)),
      action_name_(call_.action),
      use_threads_(use_threads) {
    timer_.setInterval(HANDLE_MESSAGES_INTERVAL);
    connect(&timer_, &QTimer::timeout, this, &BackgroundTask::poll);
}

BackgroundTask::~BackgroundTask() = default;

void BackgroundTask::run() {
    if (started_) throw std::logic_error("Task: A task runs only once: " + action_name_);
    // shared_from_this throws std::bad_weak_ptr for a task not owned by a shared_ptr, before any
    // child starts.
    auto self = shared_from_this();
    started_ = true;
    spdlog::debug("Task: {} spawning new {}", action_name_, use_threads_ ? "thread" : "process");
    child_ =
        use_threads_ ? start_thread_child(context_, call_) : start_process_child(context_, call_);
    // Registered only after the child started, so a throwing start leaves no entry. started_ is
    // already set, so a second run still throws.
    open_tasks().push_back(std::move(self));
    timer_.start();
}

void BackgroundTask::add_progress_handler(ProgressHandler handler) {
    // Progress is never replayed: a handler added late only hears later progress messages.
    if (handler && !promises_broken_) progress_handlers_.push_back(std::move(handler));
}

void BackgroundTask::add_resolve_handler(ResultHandler handler) {
    if (!handler || promises_broken_) return;
    // A handler added while closing is queued and called by finish. Once the task has resolved,
    // the handler runs at once and is not stored.
    if (state_ == TaskState::resolved)
        handler(last_data_);
    else
        resolve_handlers_.push_back(std::move(handler));
}

void BackgroundTask::add_reject_handler(ResultHandler handler) {
    if (!handler || promises_broken_) return;
    if (state_ == TaskState::rejected)
        handler(last_data_);
    else
        reject_handlers_.push_back(std::move(handler));
}

void BackgroundTask::then(ResultHandler resolve, ResultHandler reject, ProgressHandler progress) {
    add_resolve_handler(std::move(resolve));
    add_reject_handler(std::move(reject));
    add_progress_handler(std::move(progress));
}

bool BackgroundTask::is_open() const {
    return state_ != TaskState::resolved && state_ != TaskState::rejected;
}

bool BackgroundTask::child_running() const {
    return child_ && child_->running();
}

void BackgroundTask::send_message(const std::string& command, const json& params) {
    json record = {{message::COMMAND, command}};
    // A null params counts as empty in nlohmann::json, so the default sends only the command.
    if (!params.empty()) record[message::PARAMS] = params;
    if (!child_ || !child_->send(record))
        spdlog::debug("Task: {}: Dropped the command {}: the child has ended", action_name_,
                      command);
}

void BackgroundTask::request_termination() {
    send_message(message::TERMINATE);
}

void BackgroundTask::request_termination_and_break_promises() {
    request_termination();
    // From here on every add_* call drops its handler too.
    promises_broken_ = true;
    progress_handlers_.clear();
    resolve_handlers_.clear();
    reject_handlers_.clear();
}

void BackgroundTask::poll() {
    if (!child_) return;
    if (state_ == TaskState::closing_for_resolve || state_ == TaskState::closing_for_reject) {
        // While closing, each tick waits up to 100 ms for the child to end and reads no further
        // messages.
        if (!child_->wait_for_end(JOIN_TIMEOUT_GRANULATION)) return;
        finish(state_ == TaskState::closing_for_resolve ? TaskState::resolved
                                                        : TaskState::rejected);
        return;
    }
    // Asked before reading: a child found ended has nothing left in the pipe.
    const bool was_running = child_->running();
    if (auto next = child_->next_message()) {
        handle_message(*next);
        return;
    }
    // A running child with nothing to say is polled again next tick. Only an ended, silent child
    // becomes a reject shaped like a received one.
    if (was_running) return;
    last_data_ = {{"msg", child_->unexpected_end_text(action_name_)}};
    last_message_ = {{message::ACTION, action_name_},
                     {message::STATUS, message::REJECT},
                     {message::DATA, last_data_}};
    finish(TaskState::rejected);
}

void BackgroundTask::handle_message(const json& received) {
    const auto status_it = received.find(message::STATUS);
    const std::string status =
        status_it != received.end() && status_it->is_string() ? status_it->get<std::string>() : "";
    // Missing data becomes null; a missing or non-numeric percentage becomes 0.
    const json data = received.contains(message::DATA) ? received[message::DATA] : json(nullptr);
    if (status == message::PROGRESS) {
        const auto pct = received.find(message::PERCENTAGE);
        const double percentage =
            pct != received.end() && pct->is_number() ? pct->get<double>() : 0.0;
        // Each handler is copied and the size is re-read on every step. A handler can therefore
        // add handlers, or clear them and end the loop, without invalidating the one running.
        for (size_t i = 0; i < progress_handlers_.size(); ++i) {
            auto handler = progress_handlers_[i];
            handler(data, percentage);
        }
    } else if (status == message::RESOLVE || status == message::REJECT) {
        last_data_ = data;
        last_message_ = received;
        // Only recorded here; the handlers run from poll after the child has ended.
        state_ = status == message::RESOLVE ? TaskState::closing_for_resolve
                                            : TaskState::closing_for_reject;
    } else if (status == message::PING) {
        send_message(message::PONG);
    } else {
        spdlog::error("Task: {}: Skipping a message of unknown status: {}", action_name_,
                      received.dump());
    }
}

void BackgroundTask::call_result_handlers(std::vector<ResultHandler>& handlers) {
    // A handler may add handlers (called too) or break the promises (ends the loop).
    for (size_t i = 0; i < handlers.size(); ++i) {
        auto handler = handlers[i];
        handler(last_data_);
    }
}

void BackgroundTask::finish(TaskState final_state) {
    // Keeps the task alive through the handlers and the erase below, which may drop its last other
    // owner.
    auto self = shared_from_this();
    // Handlers run before state_ changes, so is_open() is still true inside them and a resolve
    // handler they add joins this loop.
    call_result_handlers(final_state == TaskState::resolved ? resolve_handlers_ : reject_handlers_);
    state_ = final_state;
    timer_.stop();
    child_.reset();
    spdlog::debug("Task: {} joined process", action_name_);

    std::erase(open_tasks(), self);
    // Released on a later turn of the event loop, never inside our own tick.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [keep = std::move(self)] {}, Qt::QueuedConnection);
}

int BackgroundTask::stop_all_children(std::chrono::milliseconds timeout) {
    using std::chrono::milliseconds;
    // A copy holding its own references, so every task stays alive and the iterated list stays
    // fixed.
    const auto tasks = std::vector(open_tasks());
    for (const auto& task : tasks)
        if (task->child_running()) task->request_termination_and_break_promises();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int left = 0;
    for (const auto& task : tasks) {
        if (!task->child_) continue;
        // One deadline serves all tasks. With 10000 ms, if the first child takes 7000 ms the
        // second waits about 3000 ms; after the deadline each child gets a zero wait.
        const auto remaining =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (task->child_->wait_for_end(std::max(remaining, milliseconds(0)))) continue;
        spdlog::warn("Task: {} did not end within {} ms of the request to terminate: killing it",
                     task->action_name_, timeout.count());
        // A child whose kill fails is counted as left running.
        if (!task->child_->kill()) {
            spdlog::error("Task: {}: A thread cannot be killed: it ends with the process",
                          task->action_name_);
            ++left;
        }
    }
    return left;
}

std::shared_ptr<BackgroundTask> start_protected_task(const TaskContext& context, TaskCall call,
                                                     std::optional<TaskHandlers> handlers,
                                                     bool use_threads) {
    auto task = std::make_shared<BackgroundTask>(context, std::move(call), use_threads);
    if (handlers) task->then(handlers->resolve, handlers->reject, handlers->progress);
    task->run();
    return task;
}

}  // namespace veltmark
