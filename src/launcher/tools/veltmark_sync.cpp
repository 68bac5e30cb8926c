// The game server's mods without a window, on the launcher's own core:
//   veltmark-sync check    --mods-dir D [--server NAME]   each mod's state
//   veltmark-sync sync     --mods-dir D [--server NAME] [--seed]
//                          [--max-download KIB] [--max-upload KIB]
//   veltmark-sync mod-line --mods-dir D [--server NAME]   the game's -mod= argument
// The community is the launcher's own, or --master URL / --devmode FILE.
// Exit codes: 0 complete (or done), 1 some mods incomplete, 2 bad usage, 3 failure.
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "config/devmode.h"
#include "config/launcher_configuration.h"
#include "headless/commands.h"
#include "launcher/program_folders_of_this_process.h"
#include "platform/process_environment.h"
#include "platform/quit_signals.h"
#include "platform/terminal.h"
#include "sync/metadata_parsing.h"
#include "sync/sync_task.h"

namespace veltmark::headless {
namespace {

namespace fs = std::filesystem;

struct Arguments {
    CommandOptions options;
    std::string master;
    std::string devmode_file;
};

std::string default_data_dir(const platform::ProcessEnvironment& environment) {
    if (!environment.xdg_data_home.empty())
        return (fs::path(environment.xdg_data_home) / "veltmark-sync").string();
    if (!environment.home.empty())
        return (fs::path(environment.home) / ".local/share/veltmark-sync").string();
    return "veltmark-sync";
}

// The community's overrides: another master's address, a devmode.conf, or
// this program's own devmode.conf.
Devmode community_overrides(const Arguments& args) {
    if (args.master.empty())
        return args.devmode_file.empty() ? load_devmode_of_this_program()
                                         : Devmode::load(args.devmode_file);
    const auto scheme = args.master.find("://");
    const std::string rest =
        scheme == std::string::npos ? args.master : args.master.substr(scheme + 3);
    const auto slash = rest.find('/');
    return Devmode(
        nlohmann::json{{"launcher_domain", rest.substr(0, slash)},
                       {"metadata_path", slash == std::string::npos ? "/" : rest.substr(slash)}});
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

// SIGTERM (the service manager) and SIGINT end a sync as the launcher's
// window ends its task: resume data saved, nothing counted that is not.
std::function<bool()> stop_on_signals() {
    platform::install_quit_signal_pipe();
    return [] {
        static std::atomic<bool> stopped{false};
        if (platform::drain_quit_signals()) stopped = true;
        return stopped.load();
    };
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
    args.options.environment = platform::this_process_environment();
    args.options.data_dir = default_data_dir(args.options.environment);
    CLI::App* check = app.add_subcommand("check", "Print each mod's state");
    CLI::App* sync = app.add_subcommand("sync", "Make the mods identical to the master's");
    CLI::App* line = app.add_subcommand("mod-line", "Print the game server's -mod= argument");
    add_common(*check, args);
    add_common(*sync, args);
    add_common(*line, args);
    sync->add_flag("--seed", args.options.seed, "Keep seeding afterwards, until stopped");
    sync->add_option("--max-download", args.options.max_download_kib, "Download limit in KiB/s")
        ->check(CLI::NonNegativeNumber);
    sync->add_option("--max-upload", args.options.max_upload_kib, "Upload limit in KiB/s")
        ->check(CLI::NonNegativeNumber);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : EXIT_USAGE;
    }
    log_to_file(args.options.data_dir);
    try {
        args.options.overrides = community_overrides(args);
        // A signed community's older documents are refused, as the launcher refuses them.
        args.options.source =
            metadata_source(args.options.overrides, compiled_launcher_config(),
                            (fs::path(args.options.data_dir) / "newest_publication.json").string());
        args.options.torrent_url_base =
            torrent_url_base(args.options.overrides, compiled_launcher_config());
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << "\n";
        return EXIT_ERROR;
    }
    args.options.terminal = platform::stdout_is_terminal();
    if (const char* address = std::getenv(SYNC_LOOPBACK_ENV))
        args.options.session_settings = loopback_session_hook(address);
    if (check->parsed()) return check_command(args.options, std::cout, std::cerr);
    if (sync->parsed()) {
        args.options.stop_requested = stop_on_signals();
        return sync_command(args.options, std::cout, std::cerr);
    }
    return mod_line_command(args.options, std::cout, std::cerr);
}

}  // namespace
}  // namespace veltmark::headless

int main(int argc, char** argv) {
    veltmark::find_program_folders_of_this_process();
    return veltmark::headless::run(argc, argv);
}
