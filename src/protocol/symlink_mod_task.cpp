#include "protocol/symlink_mod_task.h"

namespace veltmark {

void to_json(nlohmann::json& j, const SymlinkModTask::Args& args) {
    j = positional::write(args.mod_folder, args.real_location);
}

void from_json(const nlohmann::json& j, SymlinkModTask::Args& args) {
    positional::read(j, args.mod_folder, args.real_location);
}

void SymlinkModTask::run(ConnectionWrapper& connection, const Args& args) {
    symlink_mod(connection, args.mod_folder, args.real_location);
}

}  // namespace veltmark
