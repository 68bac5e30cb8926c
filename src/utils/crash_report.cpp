/*
 * Builds the text of crash and background-task reports: the build id followed by the formatted
 * stack trace. format_trace_text falls back in stages when formatting throws, so a report is still
 * produced from whatever works.
 */
#include "utils/crash_report.h"

#include <fmt/format.h>

#include "utils/build_info.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

// Lines are joined without any separator added.
std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l;
    return out;
}

std::string quoted_error(const std::exception_ptr& e) {
    auto d = describe_exception(e);
    return quote_escaped(decode_utf8(d.class_name + "(" + d.message + ")", ErrorMode::replace));
}

}  // namespace

std::string format_trace_text(const std::exception_ptr& error, const StackFrames& frames) {
    try {
        auto d = describe_exception(error);
        return join(format_exc_info(d.class_name, d.message, frames));
    } catch (...) {
        // Kept before the fallback runs so the report can still say why the formatter failed.
        auto formatter_error = std::current_exception();
        std::string plain;
        try {
            // First fallback: one line per frame as "file:line function", with bytes that are not
            // UTF-8 replaced.
            for (size_t i = 0; i < frames.size(); ++i) {
                if (i) plain += "\n";
                plain += decode_utf8(
                    fmt::format("{}:{} {}", frames[i].file, frames[i].line, frames[i].function),
                    ErrorMode::replace);
            }
        } catch (...) {
            // Second fallback: when even the plain frames fail, the report holds that failure and
            // the original error instead.
            plain = "Traceback parsing failed. Reason:\n" + quoted_error(std::current_exception()) +
                    "\n\nLast chance parsing:\n" + quoted_error(error);
        }
        return "Could not parse stacktrace. Emergency parsing:\n" + plain +
               "\nException while parsing stacktrace:\n" + quoted_error(formatter_error);
    }
}

std::string crash_report(const std::exception_ptr& error, const StackFrames& frames) {
    return "Build: " + build_id_for_report() + "\n\n" + format_trace_text(error, frames);
}

std::string subprocess_error_report(const std::exception_ptr& error, const StackFrames& frames) {
    std::string report = "An error occurred in a subprocess:\nBuild: " + build_id_for_report() +
                         "\n" + format_trace_text(error, frames);
    // Only this report trims trailing white space; crash_report keeps the trace's ending as it is.
    while (!report.empty() && std::isspace(static_cast<unsigned char>(report.back())))
        report.pop_back();
    return report;
}

}  // namespace veltmark
