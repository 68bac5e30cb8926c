#pragma once
// Seeing every C++ throw of the process at the moment it happens, on the
// throwing thread, before the stack unwinds (so a crash report can show where
// an error came from, not where it was caught).

namespace veltmark::platform {

// From now on the observer runs at each throw. It must not throw. Here the
// runtime's throw function is wrapped, so the observer's caller is the throw
// itself; on Windows a first-chance exception handler calls it.
void observe_throws(void (*observer)());

}  // namespace veltmark::platform
