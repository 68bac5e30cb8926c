#pragma once
// The background tasks of this executable, one protocol each.
#include "protocol/check_mods.h"
#include "protocol/download_description.h"
#include "protocol/make_torrent_task.h"
#include "protocol/prepare_all.h"
#include "protocol/query_servers.h"
#include "protocol/symlink_mod_task.h"
#include "protocol/sync.h"
#include "tasks/task_table.h"

namespace veltmark {

// Every task of the launcher, the one list of them.
using LauncherTasks = TaskList<DownloadDescriptionTask, CheckModsTask, SyncTask, PrepareAllTask,
                               QueryServersTask, SymlinkModTask, MakeTorrentTask>;

// LauncherTasks as a child of this executable runs them (and, in development
// builds, the diagnostic tasks).
const TaskTable& launcher_task_table();

}  // namespace veltmark
