#include <cxxabi.h>
#include <dlfcn.h>

#include <atomic>
#include <typeinfo>

#include "platform/throw_observer.h"

namespace veltmark::platform {

namespace {
std::atomic<void (*)()> throw_observer{nullptr};
}  // namespace

void observe_throws(void (*observer)()) {
    throw_observer = observer;
}

}  // namespace veltmark::platform

// Stands in for the C++ runtime's own, which it calls after the observer.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
    using real_throw_t = void (*)(void*, std::type_info*, void (*)(void*));
    static real_throw_t real_throw =
        reinterpret_cast<real_throw_t>(dlsym(RTLD_NEXT, "__cxa_throw"));
    if (auto observer = veltmark::platform::throw_observer.load(std::memory_order_relaxed))
        observer();
    real_throw(object, type, destructor);
    __builtin_unreachable();
}
}  // namespace __cxxabiv1
