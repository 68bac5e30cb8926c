#pragma once
// The one background task the install screen runs at a time: the check, the
// preparation, the sync, the self-upgrade or the publishing.
#include <memory>
#include <string_view>
#include <utility>

#include "gui/background_task.h"

namespace veltmark {

class TaskSlot {
  public:
    void hold(std::shared_ptr<BackgroundTask> task) { task_ = std::move(task); }
    void clear() { task_.reset(); }
    bool empty() const { return !task_; }
    const std::shared_ptr<BackgroundTask>& task() const { return task_; }
    BackgroundTask* operator->() const { return task_.get(); }

    // A task is held and has not ended.
    bool running() const { return task_ && task_->is_open(); }
    // The held task of protocol P runs.
    template <TaskProtocol P>
    bool running() const {
        return running() && task_->action_name() == std::string_view(P::action);
    }
    // Asks the running task to end; its last message is still heard.
    void request_termination() {
        if (running()) task_->request_termination();
    }
    // Asks the running task to end and hears nothing of it again.
    void abandon() {
        if (running()) task_->request_termination_and_break_promises();
    }

  private:
    std::shared_ptr<BackgroundTask> task_;
};

}  // namespace veltmark
