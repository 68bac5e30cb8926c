#pragma once
// The core's context as this process finds it at start: the launcher's
// folders from its environment, the community's configuration, devmode.conf,
// and the tests' loopback address for the sync.
#include "utils/core_context.h"

namespace veltmark {

// Throws ConfigError, DevmodeError or std::runtime_error naming what is wrong.
CoreContext core_context_of_this_process();

}  // namespace veltmark
