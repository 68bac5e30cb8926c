/*
 * Wraps an elevated child process as a StartedProcess. Once its exit code is seen, it is kept in
 * returncode and returned by later poll and wait calls without asking the process again.
 */
#include "utils/admin.h"

#include <system_error>

#include "platform/elevated_start.h"
#include "platform/windows_command_line.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

AdminTask::AdminTask(platform::ChildProcess process) : process_handle(std::move(process)) {}

std::optional<std::int64_t> AdminTask::poll(int timeout_ms) {
    if (!returncode) {
        if (auto code = process_handle.poll(timeout_ms)) returncode = *code;
    }
    return returncode;
}

std::int64_t AdminTask::wait() {
    if (!returncode) returncode = process_handle.wait();
    return *returncode;
}

std::string admin_parameters(const std::vector<std::string>& args) {
    return platform::elevation_parameters(args);
}

std::unique_ptr<AdminTask> run_admin(const std::string& executable,
                                     const std::vector<std::string>& args) {
    auto process = platform::spawn_elevated(u_to_fs(executable), u_to_fs_list(args));
    // An empty result from spawn_elevated becomes null.
    if (!process) return nullptr;
    return std::make_unique<AdminTask>(std::move(*process));
}

}  // namespace veltmark
