/*
 * Runs make_torrent with the task's arguments and a publish environment built from the
 * connection's context.
 */
#include "protocol/make_torrent_task.h"

namespace veltmark {

void MakeTorrentTask::run(ConnectionWrapper& connection, const Args& args) {
    make_torrent(connection, args.launcher_directory, args.mods,
                 publish_environment(connection.context()));
}

}  // namespace veltmark
