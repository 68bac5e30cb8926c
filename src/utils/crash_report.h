#pragma once
// Crash reports: the build identifier and the stack trace of an error.
#include <exception>
#include <string>

#include "utils/stack_trace.h"

namespace veltmark {

inline constexpr const char* CRASH_TITLE =
    "An error occurred. Copy it with Ctrl+C and submit a bug";

// The stack-trace text of an error with its frames; never throws.
std::string format_trace_text(const std::exception_ptr& error, const StackFrames& frames);

// "Build: {}", an empty line, and the stack trace (last-resort handler).
std::string crash_report(const std::exception_ptr& error, const StackFrames& frames);

// "An error occurred in a subprocess:", "Build: {}" and the stack trace,
// without trailing white space (a failed background task).
std::string subprocess_error_report(const std::exception_ptr& error, const StackFrames& frames);

}  // namespace veltmark
