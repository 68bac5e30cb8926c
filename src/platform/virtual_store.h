#pragma once
// Windows diverts a program's writes below its protected folders into the
// user's VirtualStore, so that a probe file seems written where it is not.
#include "platform/process_environment.h"

namespace veltmark::platform {

// What decides the diversion (LOCALAPPDATA and the protected folders) as the
// system has it: the process's variables on Windows, nothing where there is
// no VirtualStore.
ProcessEnvironment virtual_store_environment();

}  // namespace veltmark::platform
