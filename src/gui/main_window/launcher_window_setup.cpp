/*
 * Builds the launcher window's controllers and hands them to the engine before its layout loads.
 * The theme and the UI services come first, and the error popup is hooked to those services when
 * the setting asks for it. Next come the main widget controller with its image provider, cache
 * folder and default picture, then the game UI, and then the install and preference screens, which
 * take the earlier objects. The last step ties the application's quit to the install screen's
 * stop.
 */
#include "gui/main_window/launcher_window_setup.h"

#include <spdlog/spdlog.h>

#include <QCoreApplication>
#include <QQmlApplicationEngine>

#include "config/devmode.h"
#include "game/arma.h"
#include "gui/base_app.h"
#include "gui/gui_application.h"
#include "gui/install_screen/install_screen_setup.h"
#include "gui/main_window/local_image_provider.h"
#include "gui/main_window/main_widget_controller.h"
#include "gui/popups/popup_handler.h"
#include "gui/popups/ui_services.h"
#include "gui/preferences/pref_screen_controller.h"
#include "gui/qml_module.h"
#include "gui/theme/theme.h"
#include "gui/window_game_ui.h"
#include "utils/settings.h"

namespace veltmark {

QVariantMap launcher_window_properties(const LauncherWindowParts& parts) {
    return {{QStringLiteral("app"), QVariant::fromValue(parts.app)},
            {QStringLiteral("mainWidget"), QVariant::fromValue(parts.main_widget)},
            {QStringLiteral("gameUi"), QVariant::fromValue(parts.game_ui)},
            {QStringLiteral("installScreen"), QVariant::fromValue(parts.install_screen)},
            {QStringLiteral("prefScreen"), QVariant::fromValue(parts.pref_screen)}};
}

MainWidgetController* setup_launcher_window(QQmlApplicationEngine& engine, BaseApp& app) {
    link_launcher_qml_module();
    const LauncherConfig& config = app.core().config;
    Theme::configure(QString::fromStdString(config.dominant_color),
                     {app.resource_path("fonts/DejaVuSans.ttf"),
                      app.resource_path("fonts/DejaVuSans-Bold.ttf")});

    UiServices::Hooks hooks;
    // The hooks capture app by reference; services is made a child of app and is deleted with it.
    hooks.play_sound = [&app](const QString& name) { app.play_sound(name); };
    hooks.open_hyperlink = [&app](const QString& target) { app.open_hyperlink(target); };
    hooks.troubleshooting_url = QString::fromStdString(config.troubleshooting_url);
    hooks.bugtracker_url = QString::fromStdString(config.bugtracker_url);
    auto* services = new UiServices(std::move(hooks), &app);
    UiServices::use(services);
    // Only a boolean true enables the popup, and the popup also needs the running application to
    // be a GuiApplication, since the cast gives null otherwise.
    if (app.settings().get(setting::use_exception_popup) == true) {
        if (auto* gui = qobject_cast<GuiApplication*>(QCoreApplication::instance()))
            install_popup_handler(*gui, *services);
    }

    auto* main_widget = new MainWidgetController(&app);
    main_widget->set_settings(&app.settings());
    auto* images = new LocalImageProvider;
    // The provider is registered under NAME before the controller is switched to it, because the
    // addresses the controller then gives out name that provider.
    engine.addImageProvider(QLatin1String(LocalImageProvider::NAME), images);
    main_widget->use_local_image_provider();
    main_widget->set_cache_dir(
        QString::fromStdString(app.settings().launcher_default_basedir() + "/filecache"));
    main_widget->setProperty("default_background", app.resource_path("images/back.png"));
    // This must follow set_settings and the default_background property, since first_picture reads
    // both. The decode then runs while the remaining controllers are built.
    images->prefetch(main_widget->first_picture());

    auto* game_ui = new WindowGameUi(&app);
    // The install screen takes the game UI and the main widget, so both are built first.
    InstallScreenController* install_screen = make_install_screen(app, *game_ui, *main_widget);
    PrefScreenHooks pref_hooks;
    pref_hooks.player_profiles = [&app] { return app.game().get_player_profiles(); };
    auto* pref_screen =
        new PrefScreenController(app.settings(), *install_screen, std::move(pref_hooks),
                                 app.core().overrides.get_devmode_options() == true, &app);
    engine.setInitialProperties(
        launcher_window_properties({&app, main_widget, game_ui, install_screen, pref_screen}));
    // A running sync is asked to end before the loop does; the process's exit waits for it.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, install_screen,
                     &InstallScreenController::application_stop);
    return main_widget;
}

}  // namespace veltmark
