// Records the stack at every C++ throw of the process (per thread), so crash
// reports show where an error came from, not where it was caught.
#include "utils/throw_hook.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <typeinfo>

namespace veltmark::detail {

namespace {
thread_local boost::stacktrace::stacktrace recorded;
thread_local bool recording = false;
}  // namespace

const boost::stacktrace::stacktrace& thrown_stack() {
    return recorded;
}

void record_throw() {
    if (recording) return;
    recording = true;
    try {
        recorded = boost::stacktrace::stacktrace(2, 64);
    } catch (...) {
    }
    recording = false;
}

}  // namespace veltmark::detail

namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
    using real_throw_t = void (*)(void*, std::type_info*, void (*)(void*));
    static real_throw_t real_throw =
        reinterpret_cast<real_throw_t>(dlsym(RTLD_NEXT, "__cxa_throw"));
    veltmark::detail::record_throw();
    real_throw(object, type, destructor);
    __builtin_unreachable();
}
}  // namespace __cxxabiv1
