#pragma once
// The background tasks a child can run, by function name ("sync_all", ...).
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tasks/connection_wrapper.h"
#include "tasks/task_protocol.h"

namespace veltmark {

class TaskTable {
  public:
    using Entry = std::pair<std::string, TaskFunction>;

    TaskTable() = default;
    TaskTable(std::initializer_list<Entry> entries);

    // Adds a task; a name that is taken throws std::logic_error.
    void add(const std::string& name, TaskFunction function);
    // Adds the protocol's task under P::function, its arguments read by run_typed_task.
    template <TaskProtocol P>
    void add() {
        add(std::string(P::function), &run_typed_task<P>);
    }
    // The task of that name, or nullptr.
    TaskFunction find(const std::string& name) const;
    std::vector<std::string> names() const;

  private:
    std::map<std::string, TaskFunction> functions_;
};

// The failure text for a function name that no table holds.
std::string unknown_task_text(const std::string& name);

}  // namespace veltmark
