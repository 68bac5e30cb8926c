// The game server's mods without a window, on the launcher's own core:
//   veltmark-sync check    --mods-dir D [--server NAME]   each mod's state
//   veltmark-sync mod-line --mods-dir D [--server NAME]   the game's -mod= argument
// The community is the launcher's own, or --master URL / --devmode FILE.
// Exit codes: 0 complete (or done), 1 some mods incomplete, 2 bad usage, 3 failure.
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "config/devmode.h"
#include "config/launcher_configuration.h"
#include "headless/commands.h"

namespace veltmark::headless {
namespace {

namespace fs = std::filesystem;

struct Arguments {
    CommandOptions options;
    std::string master;
    std::string devmode_file;
};

std::string default_data_dir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "veltmark-sync").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local/share/veltmark-sync").string();
    return "veltmark-sync";
}

// The host part of an http(s) address, for the failure texts.
std::string host_of(const std::string& url) {
    std::string rest = url.substr(url.find("://") == std::string::npos ? 0 : url.find("://") + 3);
    return rest.substr(0, rest.find('/'));
}

MetadataSource community_source(const Arguments& args) {
    if (!args.master.empty()) {
        MetadataSource source;
        source.domain = host_of(args.master);
        source.url = args.master;
        return source;
    }
    const Devmode overrides = args.devmode_file.empty() ? load_devmode_of_this_program()
                                                        : Devmode::load(args.devmode_file);
    return metadata_source(overrides, launcher_config());
}

// Log lines go to a file beside the cached metadata, never to the terminal.
void log_to_file(const std::string& data_dir) {
    try {
        fs::create_directories(data_dir);
        auto logger = spdlog::basic_logger_mt("veltmark-sync",
                                              (fs::path(data_dir) / "veltmark-sync.log").string());
        logger->flush_on(spdlog::level::info);
        spdlog::set_default_logger(logger);
    } catch (const std::exception&) {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>(
            "veltmark-sync", std::make_shared<spdlog::sinks::null_sink_mt>()));
    }
}

void add_common(CLI::App& command, Arguments& args) {
    command.add_option("--mods-dir", args.options.mods_dir, "The folder that holds the mods")
        ->required();
    command.add_option("--server", args.options.server,
                       "A game server whose mods are meant besides the base mods");
    command.add_option("--data-dir", args.options.data_dir,
                       "Where the cached metadata, the mods' records and the log are kept");
    command.add_option("--master", args.master, "The master server's metadata.json address");
    command.add_option("--devmode", args.devmode_file, "A devmode.conf naming another community");
    command.add_flag("--json", args.options.json, "One JSON object per line");
}

int run(int argc, char** argv) {
    CLI::App app{"veltmark-sync: a game server's mods, kept as the master server publishes them"};
    app.require_subcommand(1);
    Arguments args;
    args.options.data_dir = default_data_dir();
    CLI::App* check = app.add_subcommand("check", "Print each mod's state");
    CLI::App* line = app.add_subcommand("mod-line", "Print the game server's -mod= argument");
    add_common(*check, args);
    add_common(*line, args);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : EXIT_USAGE;
    }
    log_to_file(args.options.data_dir);
    try {
        args.options.source = community_source(args);
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << "\n";
        return EXIT_ERROR;
    }
    if (check->parsed()) return check_command(args.options, std::cout, std::cerr);
    return mod_line_command(args.options, std::cout, std::cerr);
}

}  // namespace
}  // namespace veltmark::headless

int main(int argc, char** argv) {
    return veltmark::headless::run(argc, argv);
}
