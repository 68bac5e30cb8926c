/*
 * Runs symlink_mod on the task's folder and real location.
 */
#include "protocol/symlink_mod_task.h"

namespace veltmark {

void SymlinkModTask::run(ConnectionWrapper& connection, const Args& args) {
    symlink_mod(connection, args.mod_folder, args.real_location);
}

}  // namespace veltmark
