// VeltmarkLauncher: the launcher window, the self-updater window (-- -u OLD)
// or, with --background-task, one background task without any window.
#include <QGuiApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "gui/base_app.h"
#include "launcher/library_check.h"
#include "launcher/task_table.h"
#include "utils/background/child_runner.h"
#include "utils/critical_messagebox.h"
#include "utils/crash_report.h"
#include "utils/devmode.h"
#include "utils/logging.h"
#include "utils/paths.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

int start(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(fs_to_u(argv[i]));

    check_libtorrent_requirements();
    if (args.size() > 1 && args[1] == BACKGROUND_TASK_OPTION)
        return background_task_main({args.begin() + 2, args.end()}, std::cin, std::cout,
                                    launcher_task_table());
    check_gui_toolkit_requirements();

    // The GUI toolkit takes the arguments up to the first "--"; the launcher the rest.
    int qt_argc = argc;
    std::vector<std::string> launcher_args;
    for (int i = 1; i < argc; ++i) {
        if (args[i] == "--") {
            qt_argc = i;
            launcher_args.assign(args.begin() + i + 1, args.end());
            break;
        }
    }
    init_logging("info", get_launcher_directory({"launcher.log"}));
    set_log_level(devmode().get_log_level().get<std::string>());
    QGuiApplication qt_app(qt_argc, argv);
    spdlog::info("Para: Starting MAIN PROCESS");
    LauncherApp app;
    return app.run();
}

}  // namespace

}  // namespace veltmark

int main(int argc, char** argv) {
    try {
        return veltmark::start(argc, argv);
    } catch (...) {
        auto error = std::current_exception();
        veltmark::MessageBox(veltmark::crash_report(error, veltmark::last_thrown_stack()), veltmark::CRASH_TITLE);
        return 1;
    }
}
