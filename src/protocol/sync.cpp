/*
 * Runs sync_all with the task's elements, speed limits and seed choice.
 */
#include "protocol/sync.h"

namespace veltmark {

void SyncTask::run(ConnectionWrapper& connection, const Args& args) {
    sync_all(connection, args.elements, args.max_download_speed, args.max_upload_speed, args.seed);
}

}  // namespace veltmark
