#pragma once
// Child mode: the process runs one background task, named by the envelope on
// the first input line, and ends.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "tasks/connection_wrapper.h"
#include "tasks/task_table.h"

namespace veltmark {

// The first command-line argument of a background-task child.
inline constexpr const char* BACKGROUND_TASK_OPTION = "--background-task";
// Optional, after it: the log file the child appends to besides standard error.
inline constexpr const char* LOG_FILE_OPTION = "--log-file";

// Reads the envelope {"action", "function", "args"} from the first line of in,
// runs the function through the protected call with a process-mode
// ConnectionWrapper over in and out, and returns the exit code: 0 once the task
// has run, 1 for a bad envelope or an unknown function (after a reject with
// "msg" when the action is known). The task works with the context;
// parent_running defaults to is_parent_running.
int run_background_task(std::istream& in, std::ostream& out, const TaskTable& table,
                        std::shared_ptr<const CoreContext> context,
                        ConnectionWrapper::ParentCheck parent_running = {});

// The whole child process, given the arguments after "--background-task":
// logging to standard error (and the log file), the broken-pipe signal
// ignored, the context found by find_context (a failure, such as a bad
// devmode.conf, ends it with code 1), the log level of its overrides, then
// run_background_task.
int background_task_main(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                         const TaskTable& table, const std::function<CoreContext()>& find_context);

}  // namespace veltmark
