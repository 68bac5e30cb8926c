#pragma once
// The processor architecture of the operating system itself, as the system
// names it ("x86_64", "aarch64"; on Windows "AMD64", "ARM64", "x86"). A
// 32-bit program on a 64-bit system still gets the system's own name.
#include <string>

namespace veltmark::platform {

// Empty when the system does not say.
std::string native_architecture();

// Whether Windows programs (the game, Steam's Windows client) run directly on
// this system rather than through a compatibility layer such as Proton.
bool runs_windows_programs_natively();

}  // namespace veltmark::platform
