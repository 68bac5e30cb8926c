#include "utils/admin.h"

#include <system_error>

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
    std::string out;
    for (const auto& a : args) {
        if (!out.empty()) out += ' ';
        out += '"' + a + '"';
    }
    return out;
}

std::unique_ptr<AdminTask> run_admin(const std::string& executable,
                                     const std::vector<std::string>& args) {
    std::vector<std::string> argv{u_to_fs(executable)};
    for (const auto& a : args) argv.push_back(u_to_fs(a));
    try {
        return std::make_unique<AdminTask>(platform::spawn(argv));
    } catch (const std::system_error& e) {
        if (e.code().value() == ELEVATION_CANCELLED_ERROR &&
            e.code().category() == std::system_category())
            return nullptr;
        throw;
    }
}

}  // namespace veltmark
