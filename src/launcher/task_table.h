#pragma once
// The background tasks of this executable.
#include "tasks/task_table.h"

namespace veltmark {

const TaskTable& launcher_task_table();

}  // namespace veltmark
