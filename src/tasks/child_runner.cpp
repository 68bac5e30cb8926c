/*
 * Turns a child process into the runner of exactly one background task. background_task_main
 * ignores the broken-pipe signal, sets up logging from its own arguments, builds the CoreContext
 * once and hands over to run_background_task. run_background_task reads the first input line as an
 * envelope and looks its function up in the TaskTable. It then runs that function under
 * protected_call over a StdioPipe on the same streams, and later input lines carry commands to the
 * task. Any failure before the task starts is logged and gives exit code 1.
 */
#include "tasks/child_runner.h"

#include <spdlog/spdlog.h>

#include <optional>

#include "config/devmode.h"
#include "json/json_reader.h"
#include "platform/broken_pipe.h"
#include "platform/spawn.h"
#include "tasks/protected_call.h"
#include "tasks/stdio_pipe.h"
#include "utils/logging.h"
#include "utils/paths.h"
#include "utils/system_processes.h"

namespace veltmark {

namespace {

// The parsed first line. error is set instead of function and args when a check fails, but action
// is kept whenever it was a string, so a refusal can still be addressed.
struct Envelope {
    std::optional<std::string> action;
    std::string function;
    nlohmann::json args;
    std::string error;  // empty when the envelope is sound
};

Envelope parse_envelope(const std::string& line) {
    Envelope envelope;
    auto read = try_read_json(line, MESSAGE_LIMITS);
    if (!read || !read->is_object()) {
        envelope.error = "the first line is not a JSON object";
        return envelope;
    }
    const nlohmann::json& json = *read;
    if (auto it = json.find("action"); it != json.end() && it->is_string()) envelope.action = *it;
    auto function = json.find("function");
    auto args = json.find("args");
    // Checks run in order and only the first failure is reported. For example,
    // {"action":"x","args":5} has no function, so error names "function" and action stays "x".
    if (!envelope.action)
        envelope.error = "\"action\" is missing or not a string";
    else if (function == json.end() || !function->is_string())
        envelope.error = "\"function\" is missing or not a string";
    else if (args == json.end() || !args->is_array())
        envelope.error = "\"args\" is missing or not a list";
    // function and args are dereferenced only after all three checks passed.
    if (!envelope.error.empty()) return envelope;
    envelope.function = *function;
    envelope.args = std::move(*args);
    return envelope;
}

// Logs the failure and, when the action is known, tells the parent.
int refuse(const std::optional<std::string>& action, std::istream& in, std::ostream& out,
           const std::string& text) {
    spdlog::error("BackgroundTask: {}", text);
    // Without an action a reject could not name its task, so the failure is only logged.
    if (action) {
        // A short-lived process-mode wrapper over the same streams is built just to send this one
        // reject.
        ConnectionWrapper connection(*action, std::make_shared<StdioPipe>(in, out), false);
        connection.reject({{"msg", text}});
    }
    return 1;
}

}  // namespace

int run_background_task(std::istream& in, std::ostream& out, const TaskTable& table,
                        std::shared_ptr<const CoreContext> context,
                        ConnectionWrapper::ParentCheck parent_running) {
    std::string line;
    // Input that ends before any line arrives gets no reject, since no action is known.
    if (!std::getline(in, line))
        return refuse(std::nullopt, in, out, "No task envelope on the input");
    Envelope envelope = parse_envelope(line);
    if (!envelope.error.empty())
        return refuse(envelope.action, in, out, "Bad task envelope: " + envelope.error);
    TaskFunction function = table.find(envelope.function);
    if (!function) return refuse(envelope.action, in, out, unknown_task_text(envelope.function));

    // Filled in so that a real child checks its parent; the wrapper's own default would always
    // answer true.
    if (!parent_running) parent_running = [] { return is_parent_running(); };
    ConnectionWrapper connection(*envelope.action, std::make_shared<StdioPipe>(in, out), false,
                                 std::move(context), std::move(parent_running));
    // protected_call turns exceptions into a reject, so the exit code is 0 even when the task
    // failed or never resolved.
    protected_call(function, connection, envelope.args);
    return 0;
}

int background_task_main(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                         const TaskTable& table, const std::function<CoreContext()>& find_context) {
    // Standard output carries this child's JSON message lines, so output of spawned processes is
    // routed to standard error.
    platform::set_spawned_stdout_to_stderr(true);
    // Without this, a write to a vanished parent would end the process instead of making
    // StdioPipe::send return false.
    platform::ignore_broken_pipe_signal();

    std::optional<std::string> log_file;
    std::vector<std::string> unknown;
    // Only "--log-file VALUE" is recognised. A trailing "--log-file" with no value lands in
    // unknown, so it draws a warning and no log file is set.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == LOG_FILE_OPTION && i + 1 < args.size())
            log_file = args[++i];
        else
            unknown.push_back(args[i]);
    }
    init_logging("info", log_file);
    // Warnings are written after init_logging so that they reach the configured log file too.
    for (const auto& arg : unknown) spdlog::warn("BackgroundTask: Ignoring the argument {}", arg);
    // What the tasks work with is found once, here, as the launcher found it at its start.
    std::shared_ptr<const CoreContext> context;
    // Both catch arms end the child with 1 before the envelope is read, so the parent receives no
    // reject.
    try {
        context = std::make_shared<const CoreContext>(find_context());
    } catch (const DevmodeError& e) {
        spdlog::critical("BackgroundTask: {}", devmode_error_text(e));
        return 1;
    } catch (const std::exception& e) {
        spdlog::critical("BackgroundTask: {}", e.what());
        return 1;
    }
    // Logging starts at info and changes only once the context's overrides are known.
    set_log_level(context->overrides.log_level());
    return run_background_task(in, out, table, context);
}

}  // namespace veltmark
