#include "protocol/prepare_all.h"

namespace veltmark {

void to_json(nlohmann::json& j, const PrepareAllTask::Args& args) {
    j = positional::write(args.mods, args.all_mods, args.mods_directory);
}

void from_json(const nlohmann::json& j, PrepareAllTask::Args& args) {
    positional::read(j, args.mods, args.all_mods, args.mods_directory);
}

void PrepareAllTask::run(ConnectionWrapper& connection, const Args& args) {
    prepare_all(connection, args.mods, args.all_mods, args.mods_directory);
}

}  // namespace veltmark
