#pragma once
// A task's messages in the types of its protocol: the resolve as P::Resolved
// (nothing for a protocol that names none), a reject as a TaskFailure, the
// progress as P::Progress where the protocol names one. A resolve that does
// not read as its type is a fault of the launcher's own and reaches the
// reject handler with the reason.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <variant>

#include "gui/background_task.h"

namespace veltmark {

// What a rejected task reports: the player's text and, for a fault of the
// task's own, the report.
struct TaskFailure {
    std::string msg;
    std::string details;
};
// Members that are missing or not texts read as empty.
TaskFailure task_failure(const nlohmann::json& data);
// The player's text of a task's message ("msg"), empty without one.
std::string task_message(const nlohmann::json& data);
// The failure of a resolve that does not read as its type (logged).
TaskFailure unreadable_result(const std::string& action, const std::string& reason);
// Logs a progress message that does not read as its type.
void unreadable_progress(const std::string& action, const std::string& reason);

namespace detail {
template <class P>
struct ResolvedOf {
    using type = std::monostate;
};
template <class P>
requires requires {
    typename P::Resolved;
}
struct ResolvedOf<P> {
    using type = typename P::Resolved;
};
template <class P>
struct ProgressOf {
    using type = nlohmann::json;
};
template <class P>
requires requires {
    typename P::Progress;
}
struct ProgressOf<P> {
    using type = typename P::Progress;
};
}  // namespace detail

// P::Resolved, or std::monostate for a task that resolves with nothing to read.
template <class P>
using resolved_t = typename detail::ResolvedOf<P>::type;
// P::Progress, or the raw message for a task whose progress carries more than one kind.
template <class P>
using progress_t = typename detail::ProgressOf<P>::type;

template <TaskProtocol P>
struct TypedHandlers {
    std::function<void(const resolved_t<P>&)> resolve;
    std::function<void(const TaskFailure&)> reject;
    std::function<void(const progress_t<P>&, double percentage)> progress;
};

namespace detail {
// A typed handler that reads each message as T; a message that does not read
// is a fault of the launcher's own, logged and skipped.
template <class T>
BackgroundTask::ProgressHandler read_progress(std::string action,
                                              std::function<void(const T&, double)> handler) {
    if (!handler) return {};
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        return handler;
    } else {
        return [handler = std::move(handler), action = std::move(action)](
                   const nlohmann::json& data, double percentage) {
            T typed{};
            try {
                typed = data.get<T>();
            } catch (const std::exception& e) {
                unreadable_progress(action, e.what());
                return;
            }
            handler(typed, percentage);
        };
    }
}
}  // namespace detail

// Adds the handlers to the task of protocol P; empty ones are skipped.
template <TaskProtocol P>
void then_typed(BackgroundTask& task, TypedHandlers<P> handlers) {
    auto reject = handlers.reject;
    BackgroundTask::ResultHandler resolve;
    if (handlers.resolve) {
        resolve = [resolve = std::move(handlers.resolve), reject,
                   action = std::string(P::action)](const nlohmann::json& data) {
            resolved_t<P> result{};
            if constexpr (!std::is_same_v<resolved_t<P>, std::monostate>) {
                try {
                    result = data.get<resolved_t<P>>();
                } catch (const std::exception& e) {
                    if (reject) reject(unreadable_result(action, e.what()));
                    return;
                }
            }
            resolve(result);
        };
    }
    BackgroundTask::ResultHandler on_reject;
    if (reject) on_reject = [reject](const nlohmann::json& data) { reject(task_failure(data)); };
    task.then(std::move(resolve), std::move(on_reject),
              detail::read_progress<progress_t<P>>(P::action, std::move(handlers.progress)));
}

// start_task with typed handlers, registered before anything else.
template <TaskProtocol P>
std::shared_ptr<BackgroundTask> start_typed_task(const TaskContext& context,
                                                 const typename P::Args& args,
                                                 TypedHandlers<P> handlers,
                                                 bool use_threads = false) {
    auto task = std::make_shared<BackgroundTask>(context, task_call<P>(args), use_threads);
    then_typed<P>(*task, std::move(handlers));
    task->run();
    return task;
}

}  // namespace veltmark
