/*
 * Runs a task beside the UI thread in one of two modes behind the TaskChild interface.
 * ProcessChild starts this program with the background-task option, writes the call's envelope as
 * the first line of its standard input, then exchanges one JSON object per line over standard
 * input and output. ThreadChild runs the task function on a std::thread that talks through an
 * in-memory pipe and sets a shared end flag when it finishes. The start functions pick the mode,
 * and the text functions turn an end without a result into a reject text.
 */
#include "gui/task_child.h"

#include <spdlog/spdlog.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "json/json_reader.h"
#include "tasks/child_runner.h"
#include "tasks/connection_wrapper.h"
#include "tasks/message_pipe.h"
#include "tasks/protected_call.h"
#include "utils/paths.h"

namespace veltmark {

namespace {

using nlohmann::json;

// unexpected_process_end_text compares the exit code with these two codes; either one adds the
// network interfaces advice to the text.
constexpr std::int32_t CPP_EXCEPTION_CODE = static_cast<std::int32_t>(0xE06D7363);
constexpr std::int32_t ACCESS_VIOLATION_CODE = static_cast<std::int32_t>(0xC0000005);
constexpr int SHOWN_LINE_LENGTH = 200;

constexpr const char* NETWORK_INTERFACES_ADVICE =
    "This is probably a bug in Libtorrent that manifests itself\n"
    "if there are more than 6 network interfaces enabled on the system.\n"
    "\n"
    "To fix the issue, disable or remove unneeded interfaces until\n"
    "you have 6 or less interfaces enabled.\n"
    "\n"
    "Control Panel -> Network status and tasks -> Change adapter settings\n"
    "Then, right-click and disable unneeded interfaces.\n";

#ifdef Q_OS_WIN
// Windows reports a crash as the exception code itself.
std::int32_t exit_code_of(const QProcess& process) {
    return process.exitCode();
}
#else
// A child killed by a signal counts as minus the signal's number.
std::int32_t exit_code_of(const QProcess& process) {
    return process.exitStatus() == QProcess::CrashExit ? -process.exitCode() : process.exitCode();
}
#endif

class ProcessChild : public TaskChild {
  public:
    ProcessChild(const TaskContext& context, const std::string& action_name, const json& envelope)
        : action_name_(action_name) {
        QStringList arguments{BACKGROUND_TASK_OPTION};
        if (context.log_file)
            arguments << LOG_FILE_OPTION << QString::fromStdString(*context.log_file);
        auto environment = QProcessEnvironment::systemEnvironment();
        // Only the child learns where this process unpacked its resources.
        if (is_packed() && !get_unpack_dir().empty())
            environment.insert(UNPACK_DIR_ENV, QString::fromStdString(get_unpack_dir()));
        process_.setProcessEnvironment(environment);
        // The child's log lines go straight to ours: no pipe to fill up.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setProgram(context.executable);
        process_.setArguments(arguments);
        // Only a failure to start is logged here; crashes surface later through running() and
        // unexpected_end_text.
        QObject::connect(&process_, &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                spdlog::error("Task: {}: Could not start the child process: {}", action_name_,
                              process_.errorString().toStdString());
        });
        process_.start();
        // The newline ends the envelope as the child's first input line, the same framing every
        // later command uses.
        process_.write(QByteArray::fromStdString(envelope.dump() + "\n"));
    }

    // A child still running here is killed (the BackgroundTask is dropped with it).
    ~ProcessChild() override { process_.closeWriteChannel(); }

    bool running() override { return process_.state() != QProcess::NotRunning; }

    bool wait_for_end(std::chrono::milliseconds timeout) override {
        if (!running()) return true;
        // A negative timeout becomes -1, which waitForFinished takes as no limit; the state is
        // read again because waitForFinished also returns false on timeout.
        process_.waitForFinished(timeout.count() < 0 ? -1 : static_cast<int>(timeout.count()));
        return !running();
    }

    // Loops until it has a JSON object or no complete line is left, so blank and malformed lines
    // are all consumed in one call.
    std::optional<json> next_message() override {
        while (true) {
            QByteArray line;
            if (process_.canReadLine())
                line = process_.readLine();
            else if (!running() && process_.bytesAvailable() > 0)
                line = process_.readAll();  // an unfinished last line
            else
                return std::nullopt;
            line = line.trimmed();
            if (line.isEmpty()) continue;
            auto message =
                try_read_json(std::string_view(line.constData(), line.size()), MESSAGE_LIMITS);
            // Valid JSON that is not an object, such as a bare number, is skipped like unparsable
            // text; the logged line is cut to SHOWN_LINE_LENGTH characters.
            if (message && message->is_object()) return *message;
            spdlog::error("Task: {}: Skipping a line that is not a message: {}", action_name_,
                          line.left(SHOWN_LINE_LENGTH).toStdString());
        }
    }

    bool send(const json& command) override {
        if (!running()) return false;
        return process_.write(QByteArray::fromStdString(command.dump() + "\n")) >= 0;
    }

    std::string unexpected_end_text(const std::string& action_name) override {
        // A child that never started has no exit code, so -1 is reported instead.
        const std::int32_t code =
            process_.error() == QProcess::FailedToStart ? -1 : exit_code_of(process_);
        return unexpected_process_end_text(action_name, code);
    }

    bool kill() override {
        if (!running()) return true;
        // kill() only sends the signal; waiting without limit afterwards makes sure the process
        // has ended before true is returned.
        process_.kill();
        process_.waitForFinished(-1);
        return true;
    }

  private:
    std::string action_name_;
    QProcess process_;
};

class ThreadChild : public TaskChild {
  public:
    ThreadChild(TaskFunction function, const std::string& function_name,
                const std::string& action_name, json args,
                std::shared_ptr<const CoreContext> context)
        : ended_(std::make_shared<Ended>()) {
        auto [ui_end, task_end] = make_queue_pipe();
        ui_end_ = std::move(ui_end);
        // The thread holds its own shared pointer to the Ended state, so the flag outlives this
        // object when the destructor detaches a running thread.
        thread_ = std::thread([function, function_name, action_name, args = std::move(args),
                               task_end = std::move(task_end), ended = ended_,
                               context = std::move(context)]() mutable {
            {
                ConnectionWrapper connection(action_name, std::move(task_end), true,
                                             std::move(context));
                // An unknown function name still produces a reject over the pipe, so the UI sees
                // an ordinary failure.
                if (function) {
                    protected_call(function, connection, args);
                } else {
                    spdlog::error("Task: {}", unknown_task_text(function_name));
                    connection.reject({{"msg", unknown_task_text(function_name)}});
                }
            }  // the task's pipe end is closed here
            // The flag is set only after the task's pipe end has closed, so once running() turns
            // false the task can no longer send.
            std::lock_guard lock(ended->mutex);
            ended->yes = true;
            ended->changed.notify_all();
        });
    }

    ~ThreadChild() override {
        // Joining a running thread would block the UI, so it is detached; an ended thread is
        // joined.
        if (!thread_.joinable()) return;
        if (running())
            thread_.detach();
        else
            thread_.join();
    }

    bool running() override {
        std::lock_guard lock(ended_->mutex);
        return !ended_->yes;
    }

    bool wait_for_end(std::chrono::milliseconds timeout) override {
        {
            std::unique_lock lock(ended_->mutex);
            auto ended = [this] { return ended_->yes; };
            if (timeout.count() < 0)
                ended_->changed.wait(lock, ended);
            else if (!ended_->changed.wait_for(lock, timeout, ended))
                return false;
        }
        // The flag is set by the thread's last statements, so this join comes right after and
        // leaves the destructor nothing to wait for.
        if (thread_.joinable()) thread_.join();
        return true;
    }

    std::optional<json> next_message() override {
        Received received = ui_end_->try_receive();
        if (received.status != ReceiveStatus::message) return std::nullopt;
        return std::move(received.message);
    }

    bool send(const json& command) override { return ui_end_->send(command); }

    std::string unexpected_end_text(const std::string& action_name) override {
        return unexpected_thread_end_text(action_name);
    }

    bool kill() override { return !running(); }

  private:
    // Shared between this object and the thread: the mutex guards yes, and changed wakes
    // wait_for_end when yes is set.
    struct Ended {
        std::mutex mutex;
        std::condition_variable changed;
        bool yes = false;
    };
    std::shared_ptr<MessagePipe> ui_end_;
    std::shared_ptr<Ended> ended_;
    std::thread thread_;
};

}  // namespace

TaskContext TaskContext::for_this_program(const TaskTable* table,
                                          std::optional<std::string> log_file) {
    return {QCoreApplication::applicationFilePath(), table, std::move(log_file)};
}

std::unique_ptr<TaskChild> start_process_child(const TaskContext& context, const TaskCall& call) {
    json envelope = {{"action", call.action}, {"function", call.function}, {"args", call.args}};
    return std::make_unique<ProcessChild>(context, call.action, envelope);
}

std::unique_ptr<TaskChild> start_thread_child(const TaskContext& context, const TaskCall& call) {
    // Without a table the function is null, and the thread rejects the call with the unknown task
    // text.
    TaskFunction task = context.table ? context.table->find(call.function) : nullptr;
    return std::make_unique<ThreadChild>(task, call.function, call.action, call.args, context.core);
}

std::string unexpected_process_end_text(const std::string& action_name, std::int32_t exit_code) {
    std::string text = fmt::format("[{}] Child process terminated unexpectedly with code {}.",
                                   action_name, exit_code);
    if (exit_code == CPP_EXCEPTION_CODE || exit_code == ACCESS_VIOLATION_CODE)
        text += std::string("\n\n\n") + NETWORK_INTERFACES_ADVICE;
    return text;
}

std::string unexpected_thread_end_text(const std::string& action_name) {
    return fmt::format("[{}] Child thread terminated unexpectedly.", action_name);
}

}  // namespace veltmark
