/*
 * Implements the task side of the background-task protocol on top of a MessagePipe. progress,
 * resolve and reject all go through send_message, which turns a failed send into the broken_pipe
 * and parent_gone flags. Incoming messages pass through take_message, which swallows pong replies.
 * stop_requested reads ahead for terminate and parks everything it read in held_, which
 * receive_message drains first so that order is kept. ping runs the process-mode keep-alive using
 * the injected clock and parent check.
 */
#include "tasks/connection_wrapper.h"

#include <spdlog/spdlog.h>

#include <stdexcept>

#include "tasks/message_names.h"

namespace veltmark {

ConnectionWrapper::ConnectionWrapper(std::string action_name, std::shared_ptr<MessagePipe> pipe,
                                     bool use_threads, std::shared_ptr<const CoreContext> context,
                                     ParentCheck parent_running, Clock clock)
    : action_name_(std::move(action_name)),
      pipe_(std::move(pipe)),
      use_threads_(use_threads),
      context_(std::move(context)),
      parent_running_(parent_running ? std::move(parent_running) : [] { return true; }),
      clock_(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }),
      last_ping_(clock_()) {}

const CoreContext& ConnectionWrapper::context() const {
    if (!context_)
        throw std::logic_error("The task " + action_name_ + " was started without its context");
    return *context_;
}

void ConnectionWrapper::send_message(const nlohmann::json& message) {
    if (pipe_->send(message)) return;
    spdlog::error(
        "ConnectionWrapper: _send_message({}): Broken pipe! The remote process has probably "
        "terminated.",
        action_name_);
    broken_pipe_ = true;
    parent_gone_ = true;
}

void ConnectionWrapper::progress(const nlohmann::json& data, double percentage) {
    send_message({{message::ACTION, action_name_},
                  {message::STATUS, message::PROGRESS},
                  {message::DATA, data},
                  {message::PERCENTAGE, percentage}});
}

void ConnectionWrapper::resolve(const nlohmann::json& data) {
    send_message({{message::ACTION, action_name_},
                  {message::STATUS, message::RESOLVE},
                  {message::DATA, data}});
}

void ConnectionWrapper::reject(const nlohmann::json& data) {
    send_message({{message::ACTION, action_name_},
                  {message::STATUS, message::REJECT},
                  {message::DATA, data}});
}

std::optional<nlohmann::json> ConnectionWrapper::receive_message() {
    if (!held_.empty()) {
        nlohmann::json held = std::move(held_.front());
        held_.pop_front();
        return held;
    }
    return take_message();
}

bool ConnectionWrapper::stop_requested() {
    // The commands read here are kept, in order, for receive_message.
    while (!stop_requested_) {
        std::optional<nlohmann::json> next = take_message();
        if (!next) break;
        // Non-object messages, and objects without a command, are held like any other, because
        // value returns "" for a missing key. The loop stops at the first terminate, so later
        // messages stay in the pipe.
        if (next->is_object() && next->value(message::COMMAND, "") == message::TERMINATE)
            stop_requested_ = true;
        held_.push_back(std::move(*next));
    }
    // Also true without any terminate once a send has failed, since that sets parent_gone_.
    return stop_requested_ || parent_gone_;
}

std::optional<nlohmann::json> ConnectionWrapper::take_message() {
    while (true) {
        Received r = pipe_->try_receive();
        // A closed pipe sets only broken_pipe_, not parent_gone_.
        if (r.status == ReceiveStatus::closed) {
            spdlog::error(
                "ConnectionWrapper: receive_message: Broken pipe! The remote process has probably "
                "terminated.");
            broken_pipe_ = true;
            return std::nullopt;
        }
        if (r.status == ReceiveStatus::empty) return std::nullopt;
        // Pongs are consumed here so that no caller sees one, and the loop reads on to return the
        // next real message.
        if (r.message.is_object() && r.message.value(message::COMMAND, "") == message::PONG) {
            ping_answered_ = true;
            continue;
        }
        return r.message;
    }
}

void ConnectionWrapper::ping() {
    if (use_threads_) return;
    const auto now = clock_();
    // Timeout branch. For example, a ping sent at t=0 and still unanswered at t=11 asks the parent
    // check. If the parent still runs, nothing changes and the check is asked again on every later
    // call.
    if (!ping_answered_ && now - last_ping_ > PING_MAX_TIMEOUT) {
        bool parent_running = true;  // when the question fails
        try {
            parent_running = parent_running_();
        } catch (...) {
        }
        if (!parent_running) {
            broken_pipe_ = true;
            parent_gone_ = true;
            spdlog::error(
                "ConnectionWrapper: receive_message: Broken pipe! The remote process has not "
                "answered the ping request.");
        }
        return;
    }
    // A new ping goes out only when the last one was answered and more than 5 s have passed, so at
    // most one ping is ever outstanding. For example, after a ping at t=0 answered at t=2, the
    // next ping goes out on the first call after t=5.
    if (!ping_answered_ || now - last_ping_ <= PING_SEND_INTERVAL) return;
    send_message({{message::ACTION, action_name_}, {message::STATUS, message::PING}});
    last_ping_ = now;
    ping_answered_ = false;
}

}  // namespace veltmark
