#pragma once
// Core dumps of this process.

namespace veltmark::platform {

// A crash of this process from now on leaves no core file behind.
void disable_core_dumps();

}  // namespace veltmark::platform
