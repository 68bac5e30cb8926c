#include "launcher/core_context_of_this_process.h"

#include <cstdlib>

#include "config/launcher_configuration.h"
#include "sync/sync_task.h"

namespace veltmark {

CoreContext core_context_of_this_process() {
    CoreContext context{
        find_launcher_folders(), launcher_config(), load_devmode_of_this_program(), {}};
    if (const char* address = std::getenv(SYNC_LOOPBACK_ENV))
        context.sync_loopback_address = address;
    return context;
}

}  // namespace veltmark
