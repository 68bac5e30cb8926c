/*
 * On first call, builds the one table of the launcher's tasks, adding the diagnostic tasks when
 * they are compiled in.
 */
#include "protocol/launcher_tasks.h"

#ifdef VELTMARK_DIAGNOSTIC_TASKS
#include "tasks/diagnostic_tasks.h"
#endif

namespace veltmark {

const TaskTable& launcher_task_table() {
    static const TaskTable table = [] {
        TaskTable t;
        LauncherTasks::for_each([&]<class P>() { t.add<P>(); });
#ifdef VELTMARK_DIAGNOSTIC_TASKS
        add_diagnostic_tasks(t);
#endif
        return t;
    }();
    return table;
}

}  // namespace veltmark
