#pragma once
// The core's context as this process finds it at start: the launcher's
// folders from its environment, the community's configuration, devmode.conf,
// the environment variables the core looks at, and the tests' loopback
// address for the sync.
#include "utils/core_context.h"

namespace veltmark {

// Throws ConfigError, DevmodeError or std::runtime_error naming what is wrong.
CoreContext core_context_of_this_process();
// The same with overrides of the caller's choosing (a tool's --devmode).
CoreContext core_context_of_this_process(Devmode overrides);

}  // namespace veltmark
