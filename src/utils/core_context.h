#pragma once
// What the core works with, found once when a process starts and passed in:
// the launcher's folders, the community's configuration and the developer's
// overrides. A test hands in a sandbox of its own.
#include <string>

#include "config/devmode.h"
#include "config/launcher_config.h"
#include "utils/paths.h"

namespace veltmark {

struct CoreContext {
    LauncherFolders folders;
    LauncherConfig config;
    Devmode overrides;
    // The sync's torrent sessions stay on this loopback address (tests); empty: as configured.
    std::string sync_loopback_address;
};

}  // namespace veltmark
