// VeltmarkLauncher: the launcher window, the self-updater window (-- -u OLD)
// or, with --background-task, one background task without any window.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "game/arma.h"
#include "gui/background_task.h"
#include "gui/base_app.h"
#include "gui/gui_application.h"
#include "launcher/library_check.h"
#include "launcher/unpack.h"
#include "tasks/child_runner.h"
#include "tasks/protocol/launcher_tasks.h"
#include "utils/build_info.h"
#include "utils/command_line.h"
#include "utils/crash_report.h"
#include "utils/critical_messagebox.h"
#include "utils/devmode.h"
#include "utils/logging.h"
#include "utils/paths.h"
#include "utils/settings.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

// An error that leaves the launcher's GUI loop is shown with the build and its
// trace; the process then ends normally.
int run_launcher(GuiApplication& qt_app, Settings& settings, const TaskContext& tasks) {
    LauncherApp app(settings, tasks);
    try {
        return app.run();
    } catch (...) {
        MessageBox("Build: " + build_id_for_report() + "\n" +
                       format_trace_text(std::current_exception(), qt_app.error_frames()),
                   CRASH_TITLE);
        return 0;
    }
}

int start(int argc, char** argv) {
    // Standard error only until the launcher directory is known; standard
    // output belongs to the message boxes (and to a child's messages).
    init_logging("info");
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(fs_to_u(argv[i]));
    if (is_packed()) set_unpack_dir(unpack_resources());

    check_libtorrent_requirements();
    // A background-task child runs its task before the GUI toolkit is looked at
    // and before any settings are read.
    if (args.size() > 1 && args[1] == BACKGROUND_TASK_OPTION)
        return background_task_main({args.begin() + 2, args.end()}, std::cin, std::cout,
                                    launcher_task_table());
    check_gui_toolkit_requirements();

    // The GUI toolkit takes the arguments up to the first "--"; the launcher the rest.
    int qt_argc = argc;
    for (int i = 1; i < argc; ++i) {
        if (args[i] == "--") {
            qt_argc = i;
            break;
        }
    }
    const std::string log_file = get_launcher_directory({"launcher.log"});
    init_logging("info", log_file);
    std::optional<Settings> settings;
    try {
        settings.emplace(launcher_arguments({args.begin() + 1, args.end()}), find_arma_folder);
    } catch (const CommandLineExit& e) {
        exit_for(e);
    }
    set_log_level(devmode().get_log_level().get<std::string>());

    GuiApplication qt_app(qt_argc, argv);
    spdlog::info("Para: Starting MAIN PROCESS");
    const TaskContext tasks = TaskContext::for_this_program(&launcher_task_table(), log_file);
    int code = 0;
    const auto update = settings->get("update");
    if (update.is_string() && !update.get<std::string>().empty()) {
        std::printf("launching self updater\n");
        std::fflush(stdout);
        SelfUpdaterApp app(*settings, tasks);
        code = app.run();
    } else {
        code = run_launcher(qt_app, *settings, tasks);
    }
    BackgroundTask::stop_all_children();
    remove_unpacked_resources();
    return code;
}

}  // namespace

}  // namespace veltmark

int main(int argc, char** argv) {
    try {
        return veltmark::start(argc, argv);
    } catch (...) {
        auto error = std::current_exception();
        veltmark::MessageBox(veltmark::crash_report(error, veltmark::last_thrown_stack()),
                             veltmark::CRASH_TITLE);
        return 1;
    }
}
