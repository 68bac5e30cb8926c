#pragma once
// The words of a background task's pipe, written once for both ends.
// Task to UI: {"action", "status", "data", "percentage"}; UI to task:
// {"command", "params"}.

namespace veltmark::message {

inline constexpr const char* ACTION = "action";
inline constexpr const char* STATUS = "status";
inline constexpr const char* DATA = "data";
inline constexpr const char* PERCENTAGE = "percentage";
inline constexpr const char* COMMAND = "command";
inline constexpr const char* PARAMS = "params";

// Statuses of the task's messages.
inline constexpr const char* PROGRESS = "progress";
inline constexpr const char* RESOLVE = "resolve";
inline constexpr const char* REJECT = "reject";
inline constexpr const char* PING = "__ping__";

// Commands every task understands (or that the pipe consumes itself).
inline constexpr const char* TERMINATE = "terminate";
inline constexpr const char* PONG = "__pong__";

}  // namespace veltmark::message
