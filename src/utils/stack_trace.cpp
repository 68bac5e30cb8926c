/*
 * Turns Boost stack traces and caught exceptions into the text of a crash report. Traces are
 * reversed into outermost-first frames, and exceptions are reduced to a demangled class name and a
 * message. format_exc_info lays both out like a Python traceback, reading each frame's source line
 * from disk when the file is there.
 */
#include "utils/stack_trace.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <boost/stacktrace.hpp>
#include <fstream>
#include <typeinfo>

#include "utils/throw_hook.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

// The first skip entries are the innermost frames; the rest are reversed so the outermost call
// comes first.
StackFrames to_frames(const boost::stacktrace::stacktrace& st, size_t skip) {
    StackFrames frames;
    for (size_t i = skip; i < st.size(); ++i) {
        const auto& f = st[i];
        frames.push_back({f.source_file(), static_cast<int>(f.source_line()), f.name()});
    }
    return {frames.rbegin(), frames.rend()};
}

std::string demangle(const char* name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // A name that will not demangle is kept as given; std::free also accepts the null result of a
    // failure.
    std::string out = (status == 0 && d) ? d : name;
    std::free(d);
    return out;
}

}  // namespace

StackFrames capture_stack() {
    // Skipping one frame leaves out capture_stack itself.
    return to_frames(boost::stacktrace::stacktrace(), 1);
}

StackFrames last_thrown_stack() {
    // Nothing is skipped because the recorded stack already leaves out the hook's own frames.
    return to_frames(detail::thrown_stack(), 0);
}

ErrorDescription describe_exception(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return {demangle(typeid(e).name()), e.what()};
    } catch (...) {
        // A throw of a type not derived from std::exception still gets its type named when the
        // runtime can tell it.
        auto* type = abi::__cxa_current_exception_type();
        return {type ? demangle(type->name()) : "unknown exception", ""};
    }
}

std::string source_line(const std::string& file, int line) {
    if (file.empty() || line <= 0) return {};
    std::ifstream in(file);
    std::string text;
    for (int i = 0; i < line && std::getline(in, text); ++i) {
    }
    if (!in) return {};
    size_t start = text.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : text.substr(start);
}

std::vector<std::string> format_exc_info(const std::string& class_name, const std::string& message,
                                         const StackFrames& frames) {
    std::vector<std::string> lines;
    if (!frames.empty()) {
        lines.emplace_back("Traceback (most recent call last):\n");
        for (const auto& f : frames) {
            std::string file = fs_to_u(f.file.empty() ? "<unknown>" : f.file);
            std::string function =
                decode_utf8(f.function.empty() ? "<unknown>" : f.function, ErrorMode::replace);
            std::string line =
                fmt::format("  File \"{}\", line {}, in {}\n", file, f.line, function);
            std::string src = decode_utf8(source_line(f.file, f.line), ErrorMode::replace);
            if (!src.empty()) line += "    " + src + "\n";
            lines.push_back(std::move(line));
        }
    }
    std::string name = decode_utf8(class_name, ErrorMode::replace);
    std::string text = decode_utf8(message, ErrorMode::replace);
    lines.push_back(text.empty() ? name + "\n" : name + ": " + text + "\n");
    return lines;
}

}  // namespace veltmark
