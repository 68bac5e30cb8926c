// veltmark-demo-master: the demo community's master server on loopback, until
// SIGINT or SIGTERM.

#include <CLI/CLI.hpp>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "demo/demo_master.h"
#include "platform/broken_pipe.h"
#include "platform/quit_signals.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    CLI::App app{"The Veltmark demo community's master server on 127.0.0.1"};
    veltmark::demo::DemoOptions options;
    std::string folder, devmode_path;
    bool without_seeder = false;
    int upload_limit_kib = 0;
    // The positional spelling and the --folder spelling fill the same variable, and required()
    // makes parsing fail when neither is given.
    app.add_option("folder,--folder", folder, "Folder of the community's files (made when missing)")
        ->required();
    app.add_option("--http-port", options.http_port, "HTTP port (default: a free one)");
    app.add_option("--tracker-port", options.tracker_port, "Tracker port (default: a free one)");
    app.add_option("--seeder-port", options.seeder_port, "Seeder port (default: a free one)");
    app.add_option("--game-port", options.game_port,
                   "First server's game port; its query port is one more, the second server's "
                   "game port two more (default: free ones)");
    app.add_option("--write-devmode", devmode_path,
                   "Writes the devmode.conf that points a launcher at this master there");
    app.add_flag("--without-seeder", without_seeder,
                 "No BitTorrent seeder: the files come from the web seeds alone");
    app.add_option("--upload-limit", upload_limit_kib,
                   "KiB per second for the seeder and the web seeds, so that a download can be "
                   "watched (default: no limit)");
    // On --help or a bad argument, CLI11_PARSE returns from main with the parser's exit code, so
    // nothing below runs.
    CLI11_PARSE(app, argc, argv);
    // Made absolute here, so the folder that is printed and handed to DemoMaster is a full path.
    options.folder = fs::absolute(folder);
    options.seed = !without_seeder;

    try {
        veltmark::platform::ignore_broken_pipe_signal();
        veltmark::platform::install_quit_signal_pipe();
        std::cout << "Demo master: making the demo community in " << options.folder.string()
                  << std::endl;
        veltmark::demo::DemoMaster demo(options);
        // Converts KiB to bytes: --upload-limit 64 gives 65536. A value of 0 or below leaves the
        // demo without a limit.
        if (upload_limit_kib > 0) demo.set_upload_limit(upload_limit_kib * 1024);
        for (const auto& line : demo.summary()) std::cout << "Demo master: " << line << '\n';
        if (!devmode_path.empty()) {
            const fs::path file = fs::absolute(devmode_path);
            fs::create_directories(file.parent_path());
            // The file is written to a sibling .tmp file and then renamed over the target, so a
            // reader of the target sees either the old file or the whole new one.
            const fs::path temporary = file.string() + ".tmp";
            {
                std::ofstream out(temporary, std::ios::trunc);
                out << demo.devmode().dump(2) << '\n';
                // The check covers the writes made so far. The end of the block closes the file
                // before the rename.
                if (!out) throw std::runtime_error("cannot write " + temporary.string());
            }
            fs::rename(temporary, file);
            std::cout << "Demo master: devmode.conf written to " << file.string() << '\n';
        }
        std::cout << "Demo master: serving " << demo.description().dump() << '\n';
        std::cout << "Demo master: ready; Ctrl+C or SIGTERM stops it" << std::endl;

        // Loops until wait_for_quit_signal reports a signal. demo stays alive until the try block
        // ends, after "stopping" is printed.
        while (!veltmark::platform::wait_for_quit_signal(-1)) {
        }
        std::cout << "Demo master: stopping" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "Demo master: " << e.what() << std::endl;
        // Any exception, from the signal setup through the devmode write, ends the program with
        // exit status 1. demo, if it was built, is destroyed during unwinding.
        return 1;
    }
    std::cout << "Demo master: stopped" << std::endl;
    return 0;
}
