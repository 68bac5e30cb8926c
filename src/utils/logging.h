#pragma once
// The process's one logger: spdlog's default logger, writing to standard error
// and, once a file is given, to the log file too. Every line of the program
// begins with its component ("Task: ...", "Settings: ...").
#include <spdlog/spdlog.h>

#include <optional>
#include <string>

namespace veltmark {

// Levels as the developer overrides name them: debug, info, warning, error, critical.
// Unknown names fall back to info.
spdlog::level::level_enum parse_log_level(const std::string& name);

// Replaces the default logger with one writing to standard error and, when
// log_file is given, appending to that file as well.
void init_logging(const std::string& level, const std::optional<std::string>& log_file = {});

void set_log_level(const std::string& level);

}  // namespace veltmark
