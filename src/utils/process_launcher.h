#pragma once
// Starting programs. When the system demands administrator rights the program
// is started again through run_admin; a declined elevation throws
// ElevationDeclinedError, whose box shows ADMIN_REQUIRED_MESSAGE.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/spawn.h"
#include "utils/admin.h"
#include "utils/message_box_error.h"
#include "utils/started_process.h"

namespace veltmark {

// The player declined the elevated start of a program that needs it. Its box:
// title "Error!", ADMIN_REQUIRED_MESSAGE with the executable's path.
class ElevationDeclinedError : public MessageBoxError {
  public:
    explicit ElevationDeclinedError(const std::string& executable);
};

// The system's error number for a start that needs elevation.
inline constexpr int ELEVATION_REQUIRED_ERROR = 740;

// A program started directly.
class SpawnedProcess : public StartedProcess {
  public:
    explicit SpawnedProcess(platform::ChildProcess process) : process_(std::move(process)) {}

    std::optional<std::int64_t> poll(int timeout_ms = 0) override;
    std::int64_t wait() override;
    int pid() const { return process_.pid(); }

  private:
    platform::ChildProcess process_;
};

// The two ways run() starts a program. start gets the final argument list and
// throws std::system_error on failure; start_admin is run_admin's contract.
struct ProgramStarter {
    std::function<std::unique_ptr<StartedProcess>(const std::vector<std::string>& argv)> start;
    std::function<std::unique_ptr<AdminTask>(const std::string& executable,
                                             const std::vector<std::string>& args)>
        start_admin;
};
// Starts with spawn() and run_admin().
ProgramStarter system_starter();

// The command line the Microsoft C runtime splits back into these arguments.
std::string list2cmdline(const std::vector<std::string>& args);
// The arguments quoted for a POSIX shell and joined by spaces.
std::string shell_join(const std::vector<std::string>& args);

// Starts args[0] with args; with shell, the joined command line runs through
// the system's command interpreter. Throws ElevationDeclinedError when an
// elevated start was declined, std::system_error for other start failures.
std::unique_ptr<StartedProcess> run(const std::vector<std::string>& args, bool shell = false);
std::unique_ptr<StartedProcess> run(const std::vector<std::string>& args, bool shell,
                                    const ProgramStarter& starter);

}  // namespace veltmark
