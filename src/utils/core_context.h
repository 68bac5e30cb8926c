#pragma once
// What the core works with, found once when a process starts and passed in:
// the launcher's folders, the community's configuration, the developer's
// overrides and the environment variables the core looks at. A test hands in
// a sandbox of its own.
#include <string>

#include "config/devmode.h"
#include "config/launcher_config.h"
#include "platform/process_environment.h"
#include "utils/paths.h"

namespace veltmark {

struct CoreContext {
    LauncherFolders folders;
    LauncherConfig config;
    Devmode overrides;
    platform::ProcessEnvironment environment;
    // The sync's torrent sessions stay on this loopback address (tests); empty: as configured.
    std::string sync_loopback_address;
};

}  // namespace veltmark
