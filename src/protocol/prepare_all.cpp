/*
 * Runs prepare_all with the task's mods, all mods, mods folder and context.
 */
#include "protocol/prepare_all.h"

namespace veltmark {

void PrepareAllTask::run(ConnectionWrapper& connection, const Args& args) {
    prepare_all(connection, args.mods, args.all_mods, args.mods_directory, connection.context());
}

}  // namespace veltmark
