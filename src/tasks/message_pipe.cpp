/*
 * Implements the in-memory pipe. Two QueueEnd objects share one mutex-guarded SharedQueues block;
 * each end writes into the other's inbox and reads its own. Destroying an end marks it closed, so
 * the peer's sends fail and its receives report closed once its inbox is drained.
 */
#include "tasks/message_pipe.h"

namespace veltmark {

namespace {

struct SharedQueues {
    std::mutex mutex;
    std::deque<nlohmann::json> to_a, to_b;
    // End A reads to_a and end B reads to_b. Each open flag turns false in the destructor of its
    // own end.
    bool a_open = true, b_open = true;
};

class QueueEnd : public MessagePipe {
  public:
    QueueEnd(std::shared_ptr<SharedQueues> q, bool is_a) : q_(std::move(q)), is_a_(is_a) {}
    ~QueueEnd() override {
        std::lock_guard lock(q_->mutex);
        (is_a_ ? q_->a_open : q_->b_open) = false;
    }

    bool send(const nlohmann::json& message) override {
        std::lock_guard lock(q_->mutex);
        // Sending fails as soon as the peer end is destroyed, even while the peer's inbox still
        // holds messages.
        if (!(is_a_ ? q_->b_open : q_->a_open)) return false;
        (is_a_ ? q_->to_b : q_->to_a).push_back(message);
        return true;
    }

    Received try_receive() override {
        std::lock_guard lock(q_->mutex);
        auto& inbox = is_a_ ? q_->to_a : q_->to_b;
        if (!inbox.empty()) {
            Received r{ReceiveStatus::message, std::move(inbox.front())};
            inbox.pop_front();
            return r;
        }
        // Messages already queued are still delivered after the peer has closed; closed is
        // reported only once the inbox is empty.
        return {(is_a_ ? q_->b_open : q_->a_open) ? ReceiveStatus::empty : ReceiveStatus::closed,
                nullptr};
    }

  private:
    std::shared_ptr<SharedQueues> q_;
    bool is_a_;
};

}  // namespace

std::pair<std::shared_ptr<MessagePipe>, std::shared_ptr<MessagePipe>> make_queue_pipe() {
    auto q = std::make_shared<SharedQueues>();
    return {std::make_shared<QueueEnd>(q, true), std::make_shared<QueueEnd>(q, false)};
}

}  // namespace veltmark
