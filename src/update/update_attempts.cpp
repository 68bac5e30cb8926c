/*
 * Runs the updater's hand-over as a series of polled attempts that use injected system actions.
 * begin records the start time and must come before attempt; otherwise start_ holds the clock's
 * epoch. Each attempt checks, in order, the timeout, that a target exists, and whether it still
 * runs, then substitutes the file and starts it. The first failed or done outcome is stored in
 * ended_, so later attempts repeat it without acting again.
 */
#include "update/update_attempts.h"

#include <filesystem>
#include <system_error>

#include "update/self_update.h"
#include "utils/system_processes.h"

namespace veltmark {

// The real actions: the running check, perform_substitution, and run_updated with its default
// starter.
UpdateActions system_update_actions() {
    return {[](const std::string& path) { return file_running(path); },
            [](const std::string& running, const std::string& target) {
                perform_substitution(running, target);
            },
            [](const std::string& path) { run_updated(path); }};
}

UpdateAttempts::UpdateAttempts(std::optional<std::string> program_to_update,
                               std::string running_executable, UpdateActions actions,
                               StatusSink status)
    : program_to_update_(std::move(program_to_update)),
      running_executable_(std::move(running_executable)),
      actions_(std::move(actions)),
      status_(std::move(status)) {}

void UpdateAttempts::begin(Clock::time_point now) {
    status_("Starting update process...", false);
    start_ = now;
}

AttemptOutcome UpdateAttempts::fail(const std::string& text) {
    status_(text, true);
    ended_ = AttemptOutcome::failed;
    return *ended_;
}

AttemptOutcome UpdateAttempts::attempt(Clock::time_point now) {
    if (ended_) return *ended_;
    // The check is strictly greater: an attempt 10 s after begin still proceeds, while one at 11 s
    // fails.
    if (now - start_ > INSTALL_TIMEOUT) return fail("Updater timed out.");
    if (!program_to_update_) return fail("No file to update!");
    const std::string& target = *program_to_update_;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(target, ec))
        return fail("File " + target + " does not exist!");
    // While the target runs, the attempt only waits; ended_ stays empty, so the next call checks
    // again.
    if (actions_.file_running(target)) {
        status_("Waiting for the launcher to stop...", false);
        return AttemptOutcome::waiting;
    }
    status_("Copying the updated launcher...", false);
    try {
        actions_.substitute(running_executable_, target);
    } catch (const UpdateException& e) {
        return fail(e.what());
    }
    status_("File copied successfully, running the new version now...", false);
    try {
        actions_.run_updated(target);
    } catch (const std::exception& e) {
        return fail("The updated launcher could not be started: " + std::string(e.what()));
    }
    ended_ = AttemptOutcome::done;
    return *ended_;
}

}  // namespace veltmark
