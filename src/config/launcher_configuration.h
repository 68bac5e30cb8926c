#pragma once
// The community configuration compiled into this build (its resources),
// loaded once on first use. Only where a process starts: main loads it first
// thing, so that a problem is reported before anything else happens, and puts
// it in the CoreContext that everything else is handed.
#include <string>

#include "config/launcher_config.h"

namespace veltmark {

// The community folder under resources (development tree only). Throws
// ConfigError naming the missing selection and the sample to copy.
const std::string& config_dir();

// Throws ConfigError when the set cannot be read; a later call tries again.
const LauncherConfig& compiled_launcher_config();

}  // namespace veltmark
