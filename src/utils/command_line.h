#pragma once
// The launcher's own options: the arguments after the first "--" (the GUI
// toolkit takes those before it).
//
//   -u, --update OLD_EXECUTABLE     run the self-updater on that file
//   -d, --launcher-basedir DIR      the launcher's base directory
//   -r, --run-updated               accepted, sets nothing
//   -h, --help                      usage with the option descriptions
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace veltmark {

struct LauncherOptions {
    std::optional<std::string> update;
    std::optional<std::string> launcher_basedir;
    bool run_updated = false;
};

// The command line asks the process to end: help (exit code 0, text for
// standard output) or a bad option (exit code 2, usage and error for standard
// error). main prints the text and ends with the code.
class CommandLineExit : public std::runtime_error {
  public:
    CommandLineExit(int exit_code, std::string text)
        : std::runtime_error(text), exit_code(exit_code), text(std::move(text)) {}
    int exit_code;
    std::string text;
};

// The launcher's part of a command line: the arguments after the first "--"
// of args (the command line without the program name); none without a separator.
std::vector<std::string> launcher_arguments(const std::vector<std::string>& args);

// Parses the launcher's arguments (those after the separator). Throws
// CommandLineExit for help and for bad options.
LauncherOptions parse_command_line(const std::vector<std::string>& launcher_args,
                                   const std::string& program_name = "VeltmarkLauncher");

}  // namespace veltmark
