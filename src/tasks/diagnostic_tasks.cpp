/*
 * Defines small task functions, registered under diag_ names, that each drive one path of the
 * ConnectionWrapper and the child runner. They cover resolving, progress, exceptions, crashes,
 * abrupt exits, returning without a result, terminate handling, the ping keep-alive and stray text
 * on standard output. Arguments are read by position through arg, which falls back to a default
 * when the list is too short or is not a list.
 */
#include "tasks/diagnostic_tasks.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "platform/core_dumps.h"
#include "tasks/message_names.h"

namespace veltmark {

namespace {

using nlohmann::json;

json arg(const json& args, size_t index, const json& fallback) {
    // The index is checked before args[index] is read. A present element of the wrong type still
    // makes the caller's get throw, and protected_call reports that.
    return args.is_array() && index < args.size() ? args[index] : fallback;
}

void echo(ConnectionWrapper& connection, const json& args) {
    connection.resolve(args);
}

void progress_burst(ConnectionWrapper& connection, const json& args) {
    const int count = arg(args, 0, 30).get<int>();
    for (int i = 0; i < count; ++i)
        connection.progress({{"index", i}}, static_cast<double>(i + 1) / count);
    connection.resolve({{"count", count}});
}

void resolve_then_sleep(ConnectionWrapper& connection, const json& args) {
    const double seconds = arg(args, 0, 1.0).get<double>();
    connection.resolve({{"slept", seconds}});
    // The sleep follows the resolve, so the result has already been sent while the process is
    // still alive.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void fail(ConnectionWrapper&, const json& args) {
    throw std::runtime_error(arg(args, 0, "Diagnostic failure").get<std::string>());
}

void crash(ConnectionWrapper&, const json&) {
    platform::disable_core_dumps();
    std::raise(SIGSEGV);
    // Reached only if raise returns, so the process still ends abnormally.
    std::abort();
}

void exit_with(ConnectionWrapper&, const json& args) {
    // _Exit skips destructors and atexit handlers, so the pipe's reader is neither joined nor
    // detached and no closing log line is written.
    std::_Exit(arg(args, 0, 0).get<int>());
}

void return_silently(ConnectionWrapper&, const json&) {}

void wait_terminate(ConnectionWrapper& connection, const json&) {
    json commands = json::array();
    // Stops only on terminate or a broken pipe. A broken pipe ends the task without any resolve.
    while (!connection.broken_pipe()) {
        connection.ping();
        while (auto message = connection.receive_message()) {
            if (message->value("command", "") == message::TERMINATE) {
                connection.resolve({{"commands", commands}});
                return;
            }
            commands.push_back(*message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void count_pings(ConnectionWrapper& connection, const json& args) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration<double>(arg(args, 0, 6.0).get<double>());
    int sent = 0, answered = 0;
    while (std::chrono::steady_clock::now() < end && !connection.broken_pipe()) {
        const bool was_answered = connection.ping_answered();
        connection.ping();
        // A ping counts as sent when the ping call flipped ping_answered from true to false.
        if (was_answered && !connection.ping_answered()) ++sent;
        const bool was_waiting = !connection.ping_answered();
        // The result is discarded. The call is made so that take_message consumes a pending pong,
        // which sets ping_answered back to true.
        connection.receive_message();
        if (was_waiting && connection.ping_answered()) ++answered;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    connection.resolve({{"sent", sent}, {"answered", answered}});
}

void garbage(ConnectionWrapper& connection, const json&) {
    // Written straight to std::cout, bypassing the pipe, so the reader sees lines that are not
    // objects before the resolve line.
    std::cout << "this is not a message {\n[1, 2, 3]\n\n" << std::flush;
    connection.resolve(nullptr);
}

}  // namespace

void add_diagnostic_tasks(TaskTable& table) {
    table.add("diag_echo", echo);
    table.add("diag_progress_burst", progress_burst);
    table.add("diag_resolve_then_sleep", resolve_then_sleep);
    table.add("diag_fail", fail);
    table.add("diag_crash", crash);
    table.add("diag_exit", exit_with);
    table.add("diag_return", return_silently);
    table.add("diag_wait_terminate", wait_terminate);
    table.add("diag_count_pings", count_pings);
    table.add("diag_garbage", garbage);
}

}  // namespace veltmark
