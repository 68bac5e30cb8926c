/*
 * Runs a task function inside a catch-all, so any exception becomes a reject carrying a report
 * built from the exception and the last thrown stack. Start and end are logged around the call.
 */
#include "tasks/protected_call.h"

#include <spdlog/spdlog.h>

#include "utils/crash_report.h"
#include "utils/stack_trace.h"

namespace veltmark {

void protected_call(TaskFunction function, ConnectionWrapper& connection,
                    const nlohmann::json& args) {
    spdlog::info("Task: Starting new thread/process for: {}", connection.action_name());
    try {
        function(connection, args);
    } catch (...) {
        auto report = subprocess_error_report(std::current_exception(), last_thrown_stack());
        connection.reject({{"details", report}});
    }
    spdlog::info("Task: Closing thread/process for: {}", connection.action_name());
}

}  // namespace veltmark
