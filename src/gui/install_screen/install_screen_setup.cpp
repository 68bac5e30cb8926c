/*
 * Builds the install screen's controller by binding each of its hooks to the launcher's own
 * services and filling its options from the launcher configuration and build data. One GameContext
 * is made here and held by a shared pointer that every game-related hook captures, so it lives as
 * long as any hook that uses it. The app and the main widget are captured by reference instead,
 * which is why both must outlive the controller. The controller gets the app as its Qt parent, so
 * the app's object tree owns it.
 */
#include "gui/install_screen/install_screen_setup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <memory>

#include "config/devmode.h"
#include "config/launcher_config.h"
#include "config/program_folders.h"
#include "game/arma.h"
#include "game/arma_tracker.h"
#include "game/arma_workaround.h"
#include "game/game_context.h"
#include "game/requirements.h"
#include "gui/base_app.h"
#include "gui/install_screen/community_links.h"
#include "gui/main_window/main_widget_controller.h"
#include "gui/window_game_ui.h"
#include "sync/metadata_download.h"
#include "update/self_update.h"
#include "utils/build_info.h"
#include "utils/system_processes.h"

namespace veltmark {

InstallScreenController* make_install_screen(BaseApp& app, WindowGameUi& ui,
                                             MainWidgetController& main_widget) {
    const CoreContext& core = app.core();
    const LauncherConfig& config = core.config;
    // Shared by the hooks; the parts it names live as long as the process.
    auto game = std::make_shared<GameContext>(GameContext{
        app.settings(), app.game(), ui, app.game_tracker(),
        teamspeak_hooks(teamspeak::system_environment(core.overrides, core.environment)),
        config.launcher_name});

    InstallScreenHooks hooks;
    hooks.arma_may_be_running = [game] { return game->tracker.arma_may_be_running(); };
    hooks.game_seen = [game] { return game->tracker.game_seen(); };
    hooks.program_running = [](const std::string& name) { return program_running({name}); };
    hooks.run_game = [game](ModManager& manager) { manager.run_the_game(*game); };
    // The same next is passed in both callback positions, so the caller hands over one
    // continuation and never tells the two outcomes apart.
    hooks.registry_workaround = [game](std::function<void()> next) {
        arma_not_found_workaround(*game, next, next);
    };
    hooks.check_requirements = [game](bool verbose) { return check_requirements(*game, verbose); };
    hooks.set_background = [&main_widget](const QVariant& url) { main_widget.set_background(url); };

    // Yields no path for an unpacked build, so the upgrade hooks get an executable to replace only
    // when the launcher runs packed.
    hooks.upgrade.packed_executable = []() -> std::optional<std::string> {
        if (!is_packed()) return std::nullopt;
        return get_external_executable();
    };
    hooks.upgrade.request_update = [](const std::string& new_executable,
                                      const std::string& running) {
        request_my_update(new_executable, running);
    };
    hooks.upgrade.quit_application = [] { QCoreApplication::quit(); };
    // The bool from the screen is turned into the BoxClosing value the troubleshooting check
    // expects: true becomes allowed, false becomes refused.
    hooks.show_troubleshooting = [game](bool closable) {
        check_requirements_troubleshooting(*game,
                                           closable ? BoxClosing::allowed : BoxClosing::refused);
    };
    hooks.open_link = [&app](const QString& link) { app.open_hyperlink(link); };

    InstallScreenOptions options;
    options.executable_name = QString::fromStdString(config.executable_name);
    options.version = QString::fromUtf8(version);
    // Without a known commit hash the build id is an empty string rather than missing.
    options.build_id = QString::fromStdString(get_git_sha1_auto().value_or(""));
    options.news_url = QString::fromStdString(config.news_url);
    options.statistics_url = QString::fromStdString(config.statistics_url);
    options.domain = QString::fromStdString(config.domain);
    options.original_url = QString::fromStdString(config.original_url);
    // The address shown in download advice is the one metadata_source derives from the overrides
    // and the config, so an overridden source shows up there too.
    options.metadata_address =
        QString::fromStdString(metadata_source(core.overrides, config, {}).url);
    options.capitalize_status = config.capitalize_status;
    // A community link resource that does not exist on disk becomes an empty string, so
    // community_links gets no path for a missing file.
    options.links = community_links(config, [&app](const QString& relative) {
        const QString path = app.resource_path(relative);
        return QFileInfo::exists(path) ? path : QString();
    });
    // Only an override equal to true turns torrent creation on; any other value leaves it off.
    options.create_torrents = core.overrides.get_create_torrents() == true;
    return new InstallScreenController(app.settings(), app.tasks(), std::move(hooks),
                                       std::move(options), &app);
}

}  // namespace veltmark
