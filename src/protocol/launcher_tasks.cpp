#include "protocol/launcher_tasks.h"

#ifdef VELTMARK_DIAGNOSTIC_TASKS
#include "tasks/diagnostic_tasks.h"
#endif

namespace veltmark {

const TaskTable& launcher_task_table() {
    static const TaskTable table = [] {
        TaskTable t;
        t.add<DownloadDescriptionTask>();
        t.add<CheckModsTask>();
        t.add<SyncTask>();
        t.add<PrepareAllTask>();
        t.add<QueryServersTask>();
        t.add<SymlinkModTask>();
        t.add<MakeTorrentTask>();
#ifdef VELTMARK_DIAGNOSTIC_TASKS
        add_diagnostic_tasks(t);
#endif
        return t;
    }();
    return table;
}

}  // namespace veltmark
