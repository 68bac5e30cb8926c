#pragma once
// The processor architecture of the operating system itself, as the system
// names it ("x86_64", "aarch64"; on Windows "AMD64", "ARM64", "x86"). A
// 32-bit program on a 64-bit system still gets the system's own name.
#include <string>

namespace veltmark::platform {

// Empty when the system does not say.
std::string native_architecture();

}  // namespace veltmark::platform
