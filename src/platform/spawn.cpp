// The parts of a started program that are alike on every system; release(),
// which gives the system's handle back, is each system's own.
#include "platform/spawn.h"

namespace veltmark::platform {

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), handle_(other.handle_), returncode_(other.returncode_) {
    other.pid_ = -1;
    other.handle_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        release();
        pid_ = other.pid_;
        handle_ = other.handle_;
        returncode_ = other.returncode_;
        other.pid_ = -1;
        other.handle_ = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    release();
}

}  // namespace veltmark::platform
