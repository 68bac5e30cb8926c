#pragma once
// The process-wide community configuration, loaded once on first use from
// this build's resources. main loads it first thing, so that a problem is
// reported before anything else happens.
#include <string>

#include "config/launcher_config.h"

namespace veltmark {

// The community folder under resources (development tree only). Throws
// ConfigError naming the missing selection and the sample to copy.
const std::string& config_dir();

// Throws ConfigError when the set cannot be read; a later call tries again.
const LauncherConfig& launcher_config();

}  // namespace veltmark
