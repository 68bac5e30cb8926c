#pragma once
// A program started by run() or run_admin(): callers poll it or wait for it
// without caring how it was started.
#include <cstdint>
#include <optional>

namespace veltmark {

class StartedProcess {
  public:
    virtual ~StartedProcess() = default;
    // Waits up to timeout_ms; nothing while the program runs, else its exit code.
    virtual std::optional<std::int64_t> poll(int timeout_ms = 0) = 0;
    // Waits for the end and gives the exit code.
    virtual std::int64_t wait() = 0;
};

}  // namespace veltmark
