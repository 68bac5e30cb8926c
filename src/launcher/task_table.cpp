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
    static const TaskTable table = [] {
        // One line per task: {"_function_name", function}.
        TaskTable t{
            {"_get_mod_descriptions", &_get_mod_descriptions},
            {"_prepare_and_check", &_prepare_and_check},
            {"_symlink_mod", &_symlink_mod},
            {"_sync_all", &_sync_all},
            {"prepare_all", &prepare_all},
            {"query_servers", &steam_query::query_servers},
        };
#ifdef VELTMARK_DIAGNOSTIC_TASKS
        add_diagnostic_tasks(t);
#endif
        return t;
    }();
    return table;
}

}  // namespace veltmark
