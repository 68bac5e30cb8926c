#pragma once
// Background tasks that exercise the task machinery itself: the test suite runs
// them in real children. Registered only in development builds.
#include "tasks/task_table.h"

namespace veltmark {

// "diag_echo" [any...]: resolves with its arguments.
// "diag_progress_burst" [n]: n progress messages at once ({"index": i}), then
//     resolves with {"count": n}.
// "diag_resolve_then_sleep" [seconds]: resolves with {"slept": seconds}, then sleeps.
// "diag_fail" [text]: throws std::runtime_error(text).
// "diag_crash": dies by a segmentation fault.
// "diag_exit" [code]: ends the process with that exit code, without a result.
// "diag_return": returns without a result.
// "diag_wait_terminate": answers pings and collects commands until "terminate",
//     then resolves with {"commands": [the commands before it]}.
// "diag_count_pings" [seconds]: keeps pinging for that long, then resolves with
//     {"sent": pings sent, "answered": pings answered}.
// "diag_garbage": writes lines that are not messages to standard output, then
//     resolves with null.
void add_diagnostic_tasks(TaskTable& table);

}  // namespace veltmark
