/*
 * Builds the community folder and the launcher configuration lazily, each in a function-local
 * static that is built on first use and kept afterwards. Any ConfigError while building is logged
 * under "Config", shown in a message box and ends the process with code 1, so callers only ever
 * receive a valid value.
 */
#include "utils/launcher_configuration.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

#include "utils/critical_messagebox.h"
#include "utils/paths.h"

namespace veltmark {

namespace {

[[noreturn]] void fail(const ConfigError& e) {
    spdlog::critical("Config: {}", e.what());
    MessageBox(e.what(), "Error");
    std::exit(1);
}

}  // namespace

const std::string& config_dir() {
    static const std::string dir = [] {
        try {
            return read_config_select(get_base_path({"resources"}));
        } catch (const ConfigError& e) {
            // fail never returns, so the lambda needs no return after the catch.
            fail(e);
        }
    }();
    return dir;
}

const LauncherConfig& launcher_config() {
    static const LauncherConfig config = [] {
        try {
            return load_launcher_config(get_resources_path());
        } catch (const ConfigError& e) {
            fail(e);
        }
    }();
    return config;
}

}  // namespace veltmark
