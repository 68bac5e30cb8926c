/*
 * Names each background task this executable can run, so it can be looked up by function name.
 */
#include "launcher/task_table.h"

#include "game/steam_query.h"
#include "sync/check_task.h"
#include "sync/metadata_download.h"
#include "sync/preparer.h"
#include "sync/symlink_task.h"
#include "sync/sync_task.h"

#ifdef VELTMARK_DIAGNOSTIC_TASKS
#include "tasks/diagnostic_tasks.h"
#endif

namespace veltmark {

const TaskTable& launcher_task_table() {
    // The lambda builds the table once, on the first call; later calls return that same table.
    static const TaskTable table = [] {
        // One line per task: {"function_name", function}.
        TaskTable t{
            {"get_mod_descriptions", &get_mod_descriptions},
            {"prepare_and_check", &prepare_and_check},
            {"symlink_mod", static_cast<TaskFunction>(&symlink_mod)},
            {"sync_all", static_cast<TaskFunction>(&sync_all)},
            {"prepare_all", &prepare_all},
            {"query_servers", &steam_query::query_servers},
        };
#ifdef VELTMARK_DIAGNOSTIC_TASKS
        // Diagnostic tasks join the table only in builds that define VELTMARK_DIAGNOSTIC_TASKS.
        add_diagnostic_tasks(t);
#endif
        return t;
    }();
    return table;
}

}  // namespace veltmark
