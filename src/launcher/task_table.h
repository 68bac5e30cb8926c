#pragma once
// The background tasks of this executable.
#include "utils/background/task_table.h"

namespace veltmark {

const TaskTable& launcher_task_table();

}  // namespace veltmark
