/*
 * Builds the core's context from the compiled configuration, the process environment, the
 * developer overrides and an optional loopback address for the sync.
 */
#include "launcher/core_context_of_this_process.h"

#include <cstdlib>

#include "config/launcher_configuration.h"
#include "sync/sync_task.h"

namespace veltmark {

CoreContext core_context_of_this_process() {
    return core_context_of_this_process(load_devmode_of_this_program());
}

CoreContext core_context_of_this_process(Devmode overrides) {
    const LauncherConfig& config = compiled_launcher_config();
    platform::ProcessEnvironment environment = platform::this_process_environment();
    // A braced list initializes in order, so the folders are found from the environment before it
    // is moved in; the trailing {} leaves the loopback address empty.
    CoreContext context{find_launcher_folders(environment, config.settings_directory),
                        config,
                        std::move(overrides),
                        std::move(environment),
                        {}};
    // Tests keep the sync's sessions on loopback; read here, at the start, like the rest.
    if (const char* address = std::getenv(SYNC_LOOPBACK_ENV))
        context.sync_loopback_address = address;
    return context;
}

}  // namespace veltmark
