/*
 * Calls a registered function whenever a C++ throw is raised anywhere in the process: a vectored
 * handler, installed once, matches the throw exception codes and always lets the search go on.
 */
#include <atomic>

#include "platform/throw_observer.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

namespace {

// The exception codes of a C++ throw: GCC's (mingw-w64) and Microsoft's.
constexpr DWORD GCC_THROW = 0x20474343;
constexpr DWORD MSVC_THROW = 0xE06D7363;

std::atomic<void (*)()> throw_observer{nullptr};

LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (code == GCC_THROW || code == MSVC_THROW)
        if (auto observer = throw_observer.load(std::memory_order_relaxed)) observer();
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// The static installs the handler once, first in line; later calls only swap the observer, and
// null stops the calls.
void observe_throws(void (*observer)()) {
    static const bool installed = ::AddVectoredExceptionHandler(1, on_exception) != nullptr;
    (void)installed;
    throw_observer = observer;
}

}  // namespace veltmark::platform
