/*
 * Starts child processes, either directly or through run_admin when the system answers with the
 * elevation-required error. run converts the arguments to the file-system encoding and, for shell,
 * wraps them in /bin/sh -c. It then hands them to a ProgramStarter, so tests can supply their own
 * start functions. system_starter wires in platform::spawn and run_admin, and SpawnedProcess
 * adapts platform::ChildProcess to StartedProcess.
 */
#include "utils/process_launcher.h"

#include <system_error>

#include "platform/windows_command_line.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

std::optional<std::int64_t> SpawnedProcess::poll(int timeout_ms) {
    return process_.poll(timeout_ms);
}

std::int64_t SpawnedProcess::wait() {
    return process_.wait();
}

ProgramStarter system_starter() {
    return {[](const std::vector<std::string>& argv) -> std::unique_ptr<StartedProcess> {
                return std::make_unique<SpawnedProcess>(platform::spawn(argv));
            },
            run_admin};
}

std::string list2cmdline(const std::vector<std::string>& args) {
    return platform::windows_command_line(args);
}

std::string shell_join(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& arg : args) {
        if (!out.empty()) out += ' ';
        // Arguments made only of the listed characters pass bare; any other argument, including an
        // empty one, is single-quoted.
        bool safe = !arg.empty() && arg.find_first_not_of(
                                        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                        "0123456789@%+=:,./-_") == std::string::npos;
        if (safe) {
            out += arg;
            continue;
        }
        out += '\'';
        for (char c : arg) {
            // An embedded quote closes the quoting, is emitted inside double quotes, then reopens
            // it: it's becomes 'it'"'"'s'.
            if (c == '\'')
                out += "'\"'\"'";
            else
                out += c;
        }
        out += '\'';
    }
    return out;
}

namespace {

bool is_os_error(const std::system_error& e, int number) {
    // Both the number and the system category must match, so a code with the same number from
    // another category does not trigger elevation.
    return e.code().value() == number && e.code().category() == std::system_category();
}

std::string fill_placeholder(std::string text, const std::string& value) {
    auto at = text.find("{}");
    // Only the first "{}" is replaced; text without one is returned unchanged.
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

ElevationDeclinedError::ElevationDeclinedError(const std::string& executable)
    : MessageBoxError("Error!", fill_placeholder(ADMIN_REQUIRED_MESSAGE, executable)) {}

std::unique_ptr<StartedProcess> run(const std::vector<std::string>& args, bool shell) {
    return run(args, shell, system_starter());
}

std::unique_ptr<StartedProcess> run(const std::vector<std::string>& args, bool shell,
                                    const ProgramStarter& starter) {
    // An empty list is refused with EINVAL before anything is started.
    if (args.empty()) throw std::system_error(EINVAL, std::system_category(), "Nothing to run");
    std::vector<std::string> argv = u_to_fs_list(args);
    // The whole converted list becomes a single command string, which the shell splits again.
    if (shell) argv = {"/bin/sh", "-c", shell_join(argv)};
    try {
        return starter.start(argv);
    } catch (const std::system_error& e) {
        if (!is_os_error(e, ELEVATION_REQUIRED_ERROR)) throw;
    }
    // The elevated retry takes the caller's original arguments, neither converted nor wrapped for
    // the shell: args[0] as the executable and the rest as its arguments. An empty task means the
    // elevation was declined.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (auto task = starter.start_admin(args[0], rest)) return task;
    throw ElevationDeclinedError(args[0]);
}

}  // namespace veltmark
