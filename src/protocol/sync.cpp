#include "protocol/sync.h"

namespace veltmark {

void to_json(nlohmann::json& j, const SyncTask::Args& args) {
    j = positional::write(args.elements, args.max_download_speed, args.max_upload_speed, args.seed);
}

void from_json(const nlohmann::json& j, SyncTask::Args& args) {
    positional::read(j, args.elements, args.max_download_speed, args.max_upload_speed, args.seed);
}

void SyncTask::run(ConnectionWrapper& connection, const Args& args) {
    sync_all(connection, args.elements, args.max_download_speed, args.max_upload_speed, args.seed);
}

}  // namespace veltmark
