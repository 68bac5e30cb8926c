// Records the stack at every C++ throw of the process (per thread), so crash
// reports show where an error came from, not where it was caught.
#include "utils/throw_hook.h"

#include "platform/throw_observer.h"

namespace veltmark::detail {

namespace {

thread_local boost::stacktrace::stacktrace recorded;
thread_local bool recording = false;

// Called by the throw itself: its own frame and the throw's are left out.
void record_throw() {
    if (recording) return;
    recording = true;
    try {
        recorded = boost::stacktrace::stacktrace(2, 64);
    } catch (...) {
    }
    recording = false;
}

// Before main, so that the program's first throws are seen.
[[maybe_unused]] const bool observing = (platform::observe_throws(record_throw), true);

}  // namespace

const boost::stacktrace::stacktrace& thrown_stack() {
    return recorded;
}

}  // namespace veltmark::detail
