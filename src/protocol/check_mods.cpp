/*
 * Runs the check task through prepare_and_check, with an environment built from the connection's
 * context.
 */
#include "protocol/check_mods.h"

namespace veltmark {

void CheckModsTask::run(ConnectionWrapper& connection, const Args& args) {
    prepare_and_check(connection, args.mods_directory, args.launcher_directory, args.document,
                      args.selected_optional_mods, check_task_environment(connection.context()));
}

}  // namespace veltmark
