#pragma once
// Starting a program with administrator rights. No elevation exists on this
// system: the program starts as the current user.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/spawn.h"
#include "utils/started_process.h"

namespace veltmark {

// The system's error number for a declined elevation prompt.
inline constexpr int ELEVATION_CANCELLED_ERROR = 1223;

// Shown when a program that needs administrator rights could not be started;
// "{}" takes the executable's path.
inline constexpr const char* ADMIN_REQUIRED_MESSAGE =
    "\n"
    "A program that requires administrator rights could not be run:\n"
    "\n"
    "{}\n"
    "\n"
    "THE LAUNCHER MAY WORK INCORRECTLY FROM THIS POINT ON!\n"
    "\n"
    "To fix this, either run the launcher as an administrator\n"
    "(not recommended) or reconfigure the program:\n"
    "\n"
    "-Right-click on the program\n"
    "-Select \"Properties\"\n"
    "-Open the \"Compatibility\" tab\n"
    "-Uncheck \"Run this program as an Administrator\n";

// A program started by run_admin. returncode stays empty until poll or wait
// has seen the program end.
class AdminTask : public StartedProcess {
  public:
    explicit AdminTask(platform::ChildProcess process);

    std::optional<std::int64_t> poll(int timeout_ms = 0) override;
    std::int64_t wait() override;

    platform::ChildProcess process_handle;
    std::optional<std::int64_t> returncode;
};

// The elevated start's parameter string: every argument in double quotes,
// joined by single spaces, nothing escaped.
std::string admin_parameters(const std::vector<std::string>& args);

// Starts the executable with the arguments; null when the user declined the
// elevation. Other failures throw std::system_error.
std::unique_ptr<AdminTask> run_admin(const std::string& executable,
                                     const std::vector<std::string>& args);

}  // namespace veltmark
