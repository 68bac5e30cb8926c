#include "protocol/check_mods.h"

namespace veltmark {

void to_json(nlohmann::json& j, const CheckModsTask::Args& args) {
    j = positional::write(args.mods_directory, args.launcher_directory, args.document,
                          args.selected_optional_mods);
}

void from_json(const nlohmann::json& j, CheckModsTask::Args& args) {
    positional::read(j, args.mods_directory, args.launcher_directory, args.document,
                     args.selected_optional_mods);
}

void CheckModsTask::run(ConnectionWrapper& connection, const Args& args) {
    prepare_and_check(connection, args.mods_directory, args.launcher_directory, args.document,
                      args.selected_optional_mods, check_task_environment(connection.context()));
}

}  // namespace veltmark
