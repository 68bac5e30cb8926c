#pragma once
// The process-wide community configuration, loaded once on first use.
#include <string>

#include "config/launcher_config.h"

namespace veltmark {

// The community folder under resources (development tree only). A missing
// selection logs under "Config", shows the critical box and exits with code 1.
const std::string& config_dir();

const LauncherConfig& launcher_config();

}  // namespace veltmark
