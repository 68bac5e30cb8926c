#pragma once
// Stack traces for crash reports. Every C++ throw in the process records the
// stack at the throw site (per thread), so a report made where the error is
// caught still shows where it came from.
#include <exception>
#include <string>
#include <vector>

namespace veltmark {

struct StackFrame {
    std::string file;      // empty when unknown
    int line = 0;          // 0 when unknown
    std::string function;  // empty when unknown
};

using StackFrames = std::vector<StackFrame>;  // outermost first

// The current stack, outermost first, without this function's frame.
StackFrames capture_stack();

// The stack recorded at the most recent throw on this thread (outermost first).
StackFrames last_thrown_stack();

struct ErrorDescription {
    std::string class_name;
    std::string message;
};

// Class name (demangled) and message of an exception; a foreign exception has
// the class name "unknown exception".
ErrorDescription describe_exception(const std::exception_ptr& error);

// The lines of a crash report, each ending with a line end, to be joined
// without separator: header, one or two lines per frame, "Class: message".
std::vector<std::string> format_exc_info(const std::string& class_name, const std::string& message,
                                         const StackFrames& frames);

// One line of source text for a frame, when the file can be read.
std::string source_line(const std::string& file, int line);

}  // namespace veltmark
