#include "launcher/task_table.h"

#ifdef VELTMARK_DIAGNOSTIC_TASKS
#include "utils/background/diagnostic_tasks.h"
#endif

namespace veltmark {

const TaskTable& launcher_task_table() {
    static const TaskTable table = [] {
        // One line per task: {"_function_name", function}.
        TaskTable t{};
#ifdef VELTMARK_DIAGNOSTIC_TASKS
        add_diagnostic_tasks(t);
#endif
        return t;
    }();
    return table;
}

}  // namespace veltmark
