#include "sync/symlink_task.h"

#include "sync/admin_required_error.h"
#include "sync/symlink_mod.h"

namespace veltmark {

void symlink_mod(ConnectionWrapper& connection, const nlohmann::json& args) {
    const std::string mod_folder = args.at(0).get<std::string>();
    const std::string real_location = args.at(1).get<std::string>();
    try {
        symlink_mod(mod_folder, real_location);
    } catch (const AdminRequiredError& e) {
        connection.reject({{"msg", e.what()}});
        return;
    }
    connection.resolve(real_location);
}

}  // namespace veltmark
