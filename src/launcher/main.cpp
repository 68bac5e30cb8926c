// VeltmarkLauncher: the launcher window, the self-updater window (-- -u OLD)
// or, with --background-task, one background task without any window.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/devmode.h"
#include "config/launcher_configuration.h"
#include "config/program_folders.h"
#include "game/arma.h"
#include "game/arma_tracker.h"
#include "gui/background_task.h"
#include "gui/base_app.h"
#include "gui/critical_messagebox.h"
#include "gui/gui_application.h"
#include "gui/qt_start_guard.h"
#include "gui/quit_on_signals.h"
#include "gui/single_instance.h"
#include "launcher/core_context_of_this_process.h"
#include "launcher/library_check.h"
#include "launcher/program_folders_of_this_process.h"
#include "launcher/unpack.h"
#include "platform/process_environment.h"
#include "protocol/launcher_tasks.h"
#include "sync/setting_fields.h"
#include "tasks/child_runner.h"
#include "utils/build_info.h"
#include "utils/command_line.h"
#include "utils/crash_report.h"
#include "utils/logging.h"
#include "utils/paths.h"
#include "utils/settings.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

// Help goes to standard output, a bad option's usage to standard error.
int print_for(const CommandLineExit& request) {
    FILE* out = request.exit_code == 0 ? stdout : stderr;
    std::fputs(request.text.c_str(), out);
    std::fflush(out);
    return request.exit_code;
}

// A second launcher on the same data folder: the first one shows its window
// (or, when it does not answer, the player is told) and this one ends.
int refuse_second_start(const SingleInstance::Running& running, const std::string& launcher_name) {
    spdlog::info(
        "SingleInstance: The launcher already runs{}; {}",
        running.pid ? " as process " + std::to_string(*running.pid) : std::string(),
        running.answered ? "its window was asked to come to the front." : "it did not answer.");
    if (!running.answered) MessageBox(already_running_text(launcher_name, running), launcher_name);
    remove_unpacked_resources();
    return 0;
}

// An error that leaves the launcher's GUI loop is shown with the build and its
// trace; the process then ends normally.
int run_launcher(GuiApplication& qt_app, Settings& settings, const TaskContext& tasks,
                 SingleInstance* instance, Arma& game, ArmaTracker& tracker) {
    LauncherApp app(settings, tasks, game, tracker);
    if (instance)
        QObject::connect(instance, &SingleInstance::show_requested, &app,
                         &LauncherApp::bring_to_front);
    try {
        return app.run();
    } catch (...) {
        MessageBox("Build: " + build_id_for_report() + "\n" +
                       format_trace_text(std::current_exception(), qt_app.error_frames()),
                   CRASH_TITLE);
        return 0;
    }
}

// The community's configuration compiled into this executable, or a box
// saying what is wrong with it.
bool configuration_usable() {
    try {
        compiled_launcher_config();
        return true;
    } catch (const ConfigError& e) {
        spdlog::critical("Config: {}", e.what());
        MessageBox(e.what(), "Error");
        return false;
    }
}

// The GUI toolkit takes the arguments up to the first "--"; the launcher the rest.
int toolkit_argument_count(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == "--") return static_cast<int>(i);
    return static_cast<int>(args.size());
}

// The GUI toolkit's application, ended by SIGTERM and SIGINT as by closing its
// window. It keeps a reference to argc: argc must outlive it.
std::unique_ptr<GuiApplication> make_gui_application(int& argc, char** argv) {
    std::unique_ptr<GuiApplication> qt_app;
    {
        QtStartGuard guard;
        qt_app = std::make_unique<GuiApplication>(argc, argv);
    }
    quit_on_signals(*qt_app);
    return qt_app;
}

// The developer's overrides of devmode.conf, or nothing after a box saying
// what is wrong with them.
std::optional<Devmode> load_overrides() {
    Devmode overrides;
    try {
        overrides = load_devmode_of_this_program();
    } catch (const DevmodeError& e) {
        MessageBox(devmode_error_text(e), DEVMODE_ERROR_TITLE);
        return std::nullopt;
    }
    set_log_level(overrides.log_level());
    // Publishing cannot do without its keys; their absence is a crash report.
    overrides.require_publishing_keys();
    return overrides;
}

// The self-updater when the settings name a launcher to replace, else the launcher's window.
int run_window(GuiApplication& qt_app, Settings& settings, const TaskContext& tasks,
               SingleInstance* instance, Arma& game, ArmaTracker& tracker) {
    const auto update = settings.get(setting::update);
    if (update.is_string() && !update.get<std::string>().empty()) {
        std::printf("launching self updater\n");
        std::fflush(stdout);
        SelfUpdaterApp app(settings, tasks);
        return app.run();
    }
    return run_launcher(qt_app, settings, tasks, instance, game, tracker);
}

int start(int argc, char** argv) {
    // Standard error only until the launcher directory is known; standard
    // output belongs to the message boxes (and to a child's messages).
    init_logging("info");
    find_program_folders_of_this_process();
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(fs_to_u(argv[i]));
    if (is_packed()) set_unpack_dir(unpack_resources());

    check_libtorrent_requirements();
    // A background-task child runs its task before the GUI toolkit is looked at
    // and before any settings are read.
    if (args.size() > 1 && args[1] == BACKGROUND_TASK_OPTION)
        return background_task_main({args.begin() + 2, args.end()}, std::cin, std::cout,
                                    launcher_task_table(),
                                    [] { return core_context_of_this_process(); });
    check_gui_toolkit_requirements();

    // The configuration, the environment, the launcher's folders and the
    // developer overrides are found once, here, and handed to what works with
    // them.
    if (!configuration_usable()) return 1;
    const LauncherConfig& config = compiled_launcher_config();
    platform::ProcessEnvironment environment = platform::this_process_environment();
    const LauncherFolders folders = find_launcher_folders(environment, config.settings_directory);
    init_logging("info", folders.log_file());

    LauncherOptions options;
    try {
        options = parse_command_line(launcher_arguments({args.begin() + 1, args.end()}),
                                     config.executable_name);
    } catch (const CommandLineExit& e) {
        return print_for(e);
    }

    int qt_argc = toolkit_argument_count(args);
    const std::unique_ptr<GuiApplication> qt_app = make_gui_application(qt_argc, argv);

    // The launcher's window is one per data folder; the self-updater runs
    // beside the launcher it replaces.
    std::unique_ptr<SingleInstance> instance;
    if (!options.update) {
        auto claim = SingleInstance::claim(folders.launcher_directory);
        if (auto* running = std::get_if<SingleInstance::Running>(&claim))
            return refuse_second_start(*running, config.launcher_name);
        instance = std::move(std::get<std::unique_ptr<SingleInstance>>(claim));
    }

    Settings settings(folders, layer_setting_fields());
    try {
        settings.apply_options(options);
    } catch (const SettingDirectoryError& e) {
        show_error_box(e);
    }

    std::optional<Devmode> overrides = load_overrides();
    if (!overrides) return 1;
    const auto core = std::make_shared<const CoreContext>(
        CoreContext{folders, config, std::move(*overrides), std::move(environment), {}});

    // The game the window plays, found with the context's overrides; an unset
    // mods folder defaults to the community's folder inside it.
    Arma game(ArmaSources::of_this_system(*core));
    ArmaTracker tracker;
    settings.set_arma_folder_finder([&game] { return find_arma_folder(game); },
                                    config.default_mods_dir);

    spdlog::info("Launcher: Starting MAIN PROCESS");
    TaskContext tasks = TaskContext::for_this_program(&launcher_task_table(), folders.log_file());
    tasks.core = core;
    const int code = run_window(*qt_app, settings, tasks, instance.get(), game, tracker);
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
