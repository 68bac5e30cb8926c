#include "protocol/make_torrent_task.h"

namespace veltmark {

void to_json(nlohmann::json& j, const MakeTorrentTask::Args& args) {
    j = positional::write(args.launcher_directory, args.mods);
}

void from_json(const nlohmann::json& j, MakeTorrentTask::Args& args) {
    positional::read(j, args.launcher_directory, args.mods);
}

void MakeTorrentTask::run(ConnectionWrapper& connection, const Args& args) {
    make_torrent(connection, args.launcher_directory, args.mods,
                 publish_environment(connection.context()));
}

}  // namespace veltmark
