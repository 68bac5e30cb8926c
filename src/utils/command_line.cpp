/*
 * Splits the launcher's arguments off the full command line and parses them with CLI11 into
 * LauncherOptions; help and parse errors leave as CommandLineExit, carrying the exit code and the
 * text to print.
 */
#include "utils/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace veltmark {

std::vector<std::string> launcher_arguments(const std::vector<std::string>& args) {
    // Only the first "--" separates: for "a -- -u x -- y" the launcher gets "-u x -- y".
    auto separator = std::find(args.begin(), args.end(), "--");
    if (separator == args.end()) return {};
    return {separator + 1, args.end()};
}

LauncherOptions parse_command_line(const std::vector<std::string>& launcher_args,
                                   const std::string& program_name) {
    LauncherOptions options;
    std::string update;
    std::string basedir;

    CLI::App app;
    // The help and usage lines show "NAME --" so the user sees that these options go after the
    // separator.
    app.name(program_name + " --");
    app.set_help_flag("-h,--help", "Show this help message and exit");
    auto* update_opt =
        app.add_option("-u,--update", update,
                       "Run the self updater. OLD_EXECUTABLE is the file to be updated.")
            ->type_name("OLD_EXECUTABLE");
    auto* basedir_opt =
        app.add_option("-d,--launcher-basedir", basedir, "Specify the basedir for the launcher")
            ->type_name("LAUNCHER_BASEDIR");
    app.add_flag("-r,--run-updated", options.run_updated, "Dummy switch to test autoupdate");
    // A repeated option keeps its last value instead of failing: "-u a -u b" updates b.
    update_opt->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    basedir_opt->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    // CLI11 takes an argc/argv pair whose first entry is the program name; the pointers stay valid
    // because the strings outlive the parse.
    std::vector<const char*> argv{program_name.c_str()};
    for (const auto& arg : launcher_args) argv.push_back(arg.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        throw CommandLineExit(0, app.help());
    } catch (const CLI::ParseError& e) {
        CLI::Formatter formatter;
        throw CommandLineExit(2, formatter.make_usage(&app, app.get_name()) + program_name +
                                     ": error: " + e.what() + "\n");
    }
    // count() separates an option given with an empty value from one not given, so only a given
    // option fills the optional.
    if (update_opt->count() > 0) options.update = update;
    if (basedir_opt->count() > 0) options.launcher_basedir = basedir;
    return options;
}

}  // namespace veltmark
