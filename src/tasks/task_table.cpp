/*
 * Keeps the map from names to task functions that a child looks functions up in. Registration
 * rejects null functions and duplicate names with std::logic_error, and lookup returns null for an
 * unknown name.
 */
#include "tasks/task_table.h"

#include <stdexcept>

namespace veltmark {

TaskTable::TaskTable(std::initializer_list<Entry> entries) {
    // Entries go through add, so the initializer list gets the same null and duplicate checks.
    for (const auto& [name, function] : entries) add(name, function);
}

void TaskTable::add(const std::string& name, TaskFunction function) {
    if (!function) throw std::logic_error("TaskTable: No function given for " + name);
    if (!functions_.emplace(name, function).second)
        throw std::logic_error("TaskTable: Task function registered twice: " + name);
}

TaskFunction TaskTable::find(const std::string& name) const {
    auto it = functions_.find(name);
    // A null result is what run_background_task tests for before refusing with unknown_task_text.
    return it == functions_.end() ? nullptr : it->second;
}

std::vector<std::string> TaskTable::names() const {
    std::vector<std::string> out;
    for (const auto& entry : functions_) out.push_back(entry.first);
    return out;
}

std::string unknown_task_text(const std::string& name) {
    return "Unknown background task function: " + name;
}

}  // namespace veltmark
