// VeltmarkLauncher: the launcher window, the self-updater window (-- -u OLD)
// or, with --background-task, one background task without any window.
#include <cstdio>
#include <string>
#include <vector>

#include "gui/base_app.h"
#include "gui/gui_application.h"
#include "utils/build_info.h"
#include "launcher/library_check.h"
#include "launcher/unpack.h"
#include "utils/critical_messagebox.h"
#include "utils/crash_report.h"
#include "utils/devmode.h"
#include "utils/logging.h"
#include "utils/paths.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

// An error that leaves the launcher's GUI loop is shown with the build and its
// trace; the process then ends normally.
int run_launcher(GuiApplication& qt_app) {
    LauncherApp app;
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
    GuiApplication qt_app(qt_argc, argv);
    spdlog::info("Para: Starting MAIN PROCESS");
    int code = run_launcher(qt_app);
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
        veltmark::MessageBox(veltmark::crash_report(error, veltmark::last_thrown_stack()), veltmark::CRASH_TITLE);
        return 1;
    }
}
