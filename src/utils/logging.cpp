/*
 * Sets up spdlog's default logger with a standard error sink and an optional file sink, and maps
 * level names to spdlog levels. If the file cannot be opened, a warning goes to standard error and
 * logging continues without the file.
 */
#include "utils/logging.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace veltmark {

spdlog::level::level_enum parse_log_level(const std::string& name) {
    if (name == "debug") return spdlog::level::debug;
    if (name == "warning" || name == "warn") return spdlog::level::warn;
    if (name == "error") return spdlog::level::err;
    if (name == "critical") return spdlog::level::critical;
    // Any other name, including "info" and the empty string, gives info.
    return spdlog::level::info;
}

void init_logging(const std::string& level, const std::optional<std::string>& log_file) {
    std::vector<spdlog::sink_ptr> sinks;
    sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    if (log_file) {
        try {
            sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(*log_file));
        } catch (const spdlog::spdlog_ex& e) {
            // Logging to the console alone is better than not starting.
            sinks.front()->log(spdlog::details::log_msg(
                "", spdlog::level::warn,
                std::string("Logging: Could not open log file: ") + e.what()));
        }
    }
    // Built from whatever sinks succeeded, so a failed file leaves standard error alone.
    auto logger = std::make_shared<spdlog::logger>("veltmark", sinks.begin(), sinks.end());
    // Date, time with milliseconds, process id, level name and the message.
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %P [%l] %v");
    logger->set_level(parse_log_level(level));
    // Flushes after every message at debug level or above, so a crash loses no logged line.
    logger->flush_on(spdlog::level::debug);
    spdlog::set_default_logger(logger);
}

void set_log_level(const std::string& level) {
    // Acts on whichever logger is the default at the time, so it only affects this setup after
    // init_logging has run.
    spdlog::default_logger()->set_level(parse_log_level(level));
}

}  // namespace veltmark
