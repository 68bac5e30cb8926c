#include "protocol/download_description.h"

namespace veltmark {

void to_json(nlohmann::json& j, const DownloadDescriptionTask::Args& args) {
    j = positional::write(args.login, args.password);
}

void from_json(const nlohmann::json& j, DownloadDescriptionTask::Args& args) {
    positional::read(j, args.login, args.password);
}

void DownloadDescriptionTask::run(ConnectionWrapper& connection, const Args& args) {
    get_mod_descriptions(connection, args.login, args.password);
}

}  // namespace veltmark
