#pragma once
// Runs a program to its end with extra environment and input, collecting what it printed.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace veltmark::test {

struct ProcessResult {
    int exit_code = -1;  // minus the signal number when killed by one
    std::string out;
    std::string err;
};

ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& env = {},
                          const std::string& input = {}, int timeout_seconds = 60);

// A program started in the background; what it prints is collected while the
// test waits on it. Killed when dropped while still running.
class RunningProcess {
  public:
    RunningProcess(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env = {});
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    // Waits until the standard output or error holds the text; false when the
    // time is up or the program ended without printing it.
    bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout);
    void send_signal(int signal);
    // Waits for the end; a program still running at the timeout is killed.
    ProcessResult finish(std::chrono::milliseconds timeout);
    // What it printed so far.
    const ProcessResult& output() const { return result_; }
    pid_t pid() const { return pid_; }

  private:
    // Reads what is there within the time; false once both streams are closed.
    bool read_some(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool ended_ = false;
    ProcessResult result_;
};

// The built launcher executable and the source tree, fixed at build time.
std::string launcher_executable();
std::string source_dir();

}  // namespace veltmark::test
