#pragma once
// Runs a block as an ordinary user when the tests run as root, so that
// permission refusals happen.
#include <sys/types.h>
#include <unistd.h>

#include <stdexcept>

namespace veltmark::test {

class Unprivileged {
  public:
    Unprivileged() {
        if (::geteuid() != 0) return;
        if (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0)
            throw std::runtime_error("cannot drop privileges");
        dropped_ = true;
    }
    ~Unprivileged() {
        if (!dropped_) return;
        if (::seteuid(0) != 0 || ::setegid(0) != 0) std::terminate();
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

  private:
    static constexpr uid_t kNobody = 65534;
    bool dropped_ = false;
};

}  // namespace veltmark::test
