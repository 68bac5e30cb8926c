/*
 * A single watcher thread, started by the constructor and joined by the destructor, sleeps until
 * the armed deadline. arm, disarm and the destructor change the shared state under one mutex and
 * wake it through the condition variable.
 */
#include "publish/request_deadline.h"

#include "platform/socket_shutdown.h"

namespace veltmark {

RequestDeadline::RequestDeadline(std::chrono::milliseconds limit)
    : limit_(limit), watcher_([this] { watch(); }) {}

// stopping_ is set under the lock before notifying, so the watcher cannot check it, miss the
// notify and then wait for ever; join returns once watch has left its loop.
RequestDeadline::~RequestDeadline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    watcher_.join();
}

// Each arm starts a fresh deadline of now plus limit_ and clears expired_, so expired() speaks
// only of the latest request.
RequestDeadline::Armed RequestDeadline::arm(std::intptr_t socket) {
    {
        std::lock_guard lock(mutex_);
        socket_ = socket;
        deadline_ = std::chrono::steady_clock::now() + limit_;
        expired_ = false;
    }
    changed_.notify_all();
    return Armed(*this);
}

void RequestDeadline::disarm() {
    std::lock_guard lock(mutex_);
    deadline_.reset();
}

bool RequestDeadline::expired() const {
    std::lock_guard lock(mutex_);
    return expired_;
}

void RequestDeadline::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!deadline_) {
            changed_.wait(lock);
            continue;
        }
        const auto deadline = *deadline_;
        // The deadline is compared again after waking: if the request was disarmed or re-armed
        // meanwhile, the timeout is not its own and the loop restarts with the current state.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && deadline_ &&
            *deadline_ == deadline) {
            // Under the lock: the request cannot end and its socket close meanwhile.
            platform::shutdown_socket(socket_);
            expired_ = true;
            deadline_.reset();
        }
    }
}

}  // namespace veltmark
