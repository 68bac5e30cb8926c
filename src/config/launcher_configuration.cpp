/*
 * Caches the community folder name and the compiled LauncherConfig in function-local statics, each
 * read on the first call that succeeds.
 */
#include "config/launcher_configuration.h"

#include "config/program_folders.h"

namespace veltmark {

const std::string& config_dir() {
    static const std::string dir = read_config_select(get_base_path({"resources"}));
    return dir;
}

const LauncherConfig& compiled_launcher_config() {
    static const LauncherConfig config = load_launcher_config(get_resources_path());
    return config;
}

}  // namespace veltmark
