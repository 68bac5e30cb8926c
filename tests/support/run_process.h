#pragma once
// Runs a program to its end with extra environment and input, collecting what it printed.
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

// The built launcher executable and the source tree, fixed at build time.
std::string launcher_executable();
std::string source_dir();

}  // namespace veltmark::test
