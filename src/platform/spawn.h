#pragma once
// Starting a program from an argument list, without a shell, and following it
// to its end. Failures are std::system_error carrying the system's error number.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltmark::platform {

// A started program. Discarding it neither waits for nor stops the program.
class ChildProcess {
  public:
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    int pid() const { return pid_; }
    // Waits up to timeout_ms (0: not at all) for the end. Nothing while the
    // program runs, else its exit code (minus the signal number when a signal
    // ended it).
    std::optional<int> poll(int timeout_ms = 0);
    // Waits for the end; the exit code as poll gives it.
    int wait();
    // The exit code once poll or wait has seen the end.
    std::optional<int> returncode() const { return returncode_; }

  private:
    friend ChildProcess spawn(const std::vector<std::string>& args);
    friend std::optional<ChildProcess> spawn_elevated(const std::string& executable,
                                                      const std::vector<std::string>& args);
    // handle: what the system waits on (a pidfd here, a process handle on
    // Windows), or -1.
    ChildProcess(int pid, std::intptr_t handle) : pid_(pid), handle_(handle) {}
    bool reap(bool block);
    void release() noexcept;

    int pid_ = -1;
    std::intptr_t handle_ = -1;
    std::optional<int> returncode_;
};

// Starts args[0] (looked up on PATH when it holds no slash) with args as its
// argument list. The program inherits the standard streams and no other
// descriptor.
ChildProcess spawn(const std::vector<std::string>& args);

// A background-task child owns its standard output for its messages: programs
// it starts get its standard error as their standard output instead.
void set_spawned_stdout_to_stderr(bool on);

}  // namespace veltmark::platform
