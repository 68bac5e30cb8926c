#pragma once
// What both ends of a background task agree on. A protocol P names the task in
// the task table (P::function), the action name written into each of its
// messages (P::action), its argument struct P::Args and its child side P::run.
// The arguments travel as one JSON list, in the order of the struct's members,
// through to_json/from_json of P::Args; the starter and the child use the same
// pair, so the two sides cannot drift apart.
#include <concepts>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "tasks/connection_wrapper.h"

namespace veltmark {

// Arguments that a task cannot take: not a list, the wrong count or a wrong type.
class TaskArgumentsError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

template <class P>
concept TaskProtocol = requires(ConnectionWrapper& connection, const typename P::Args& args,
                                const nlohmann::json& j) {
    { P::function } -> std::convertible_to<std::string_view>;
    { P::action } -> std::convertible_to<std::string_view>;
    P::run(connection, args);
    nlohmann::json(args);
    j.template get<typename P::Args>();
};

// A payload that holds only a text for the player: {"msg"}.
struct TaskText {
    std::string msg;
};
inline void to_json(nlohmann::json& j, const TaskText& payload) {
    j = {{"msg", payload.msg}};
}
inline void from_json(const nlohmann::json& j, TaskText& payload) {
    payload.msg = j.at("msg").get<std::string>();
}

// One run of a task as the starter hands it to the machinery.
struct TaskCall {
    std::string function;
    std::string action;
    nlohmann::json args;  // a list
};

template <TaskProtocol P>
TaskCall task_call(const typename P::Args& args) {
    return {P::function, P::action, nlohmann::json(args)};
}

// The table entry of P: the arguments read into P::Args, then P::run. Unusable
// arguments throw TaskArgumentsError naming the task.
template <TaskProtocol P>
void run_typed_task(ConnectionWrapper& connection, const nlohmann::json& args) {
    typename P::Args typed{};
    try {
        typed = args.get<typename P::Args>();
    } catch (const std::exception& e) {
        throw TaskArgumentsError(std::string("Bad arguments for the task ") +
                                 std::string(P::function) + ": " + e.what());
    }
    P::run(connection, typed);
}

// A compile-time list of protocols, e.g. the tasks one starter may start.
template <class... Ps>
struct TaskList {
    template <class P>
    static constexpr bool contains = (std::is_same_v<P, Ps> || ...);
    // Calls f.template operator()<P>() for each protocol, in order.
    template <class F>
    static void for_each(F&& f) {
        (f.template operator()<Ps>(), ...);
    }
};

namespace positional {

// The members as one JSON list, in the order given.
template <class... T>
nlohmann::json write(const T&... members) {
    nlohmann::json list = nlohmann::json::array();
    (list.push_back(nlohmann::json(members)), ...);
    return list;
}

// Reads a list of exactly as many elements into the members, in order.
// Throws TaskArgumentsError naming the position of a bad element.
template <class... T>
void read(const nlohmann::json& list, T&... members) {
    constexpr std::size_t count = sizeof...(T);
    if (!list.is_array() || list.size() != count)
        throw TaskArgumentsError(
            "expected a list of " + std::to_string(count) + " arguments, got " +
            (list.is_array() ? "a list of " + std::to_string(list.size()) : list.type_name()));
    std::size_t index = 0;
    auto one = [&](auto& member) {
        try {
            list[index].get_to(member);
        } catch (const std::exception& e) {
            throw TaskArgumentsError("argument " + std::to_string(index + 1) + ": " + e.what());
        }
        ++index;
    };
    (one(members), ...);
}

}  // namespace positional

// Arguments that name their members once, in the order they travel:
// static constexpr auto members = std::tuple{&Args::first, &Args::second};
template <class A>
concept PositionalArgs = requires {
    A::members;
};

template <PositionalArgs A>
void to_json(nlohmann::json& j, const A& args) {
    j = std::apply([&](auto... member) { return positional::write(args.*member...); }, A::members);
}

template <PositionalArgs A>
void from_json(const nlohmann::json& j, A& args) {
    std::apply([&](auto... member) { positional::read(j, args.*member...); }, A::members);
}

}  // namespace veltmark
