/*
 * Reads a task's messages for the typed handlers: a reject into a TaskFailure, the "msg" text
 * alone, and a log of any resolve or progress message that does not read as its protocol's type.
 */
#include "gui/typed_task.h"

#include <spdlog/spdlog.h>

namespace veltmark {

namespace {

// Data that is not an object, a missing key or a member that is not text each give an empty text.
// A malformed reject therefore still makes a TaskFailure.
std::string text_member(const nlohmann::json& data, const char* key) {
    if (!data.is_object()) return {};
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

TaskFailure task_failure(const nlohmann::json& data) {
    return {text_member(data, "msg"), text_member(data, "details")};
}

std::string task_message(const nlohmann::json& data) {
    return text_member(data, "msg");
}

TaskFailure unreadable_result(const std::string& action, const std::string& reason) {
    spdlog::error("The task {} resolved with a result that cannot be read: {}", action, reason);
    // The player sees a fixed text naming the action, and the read error goes into details.
    return {"The launcher could not read the result of its task " + action + ".", reason};
}

void unreadable_progress(const std::string& action, const std::string& reason) {
    spdlog::error("The task {} sent progress that cannot be read: {}", action, reason);
}

}  // namespace veltmark
