// Draws one piece of the launcher window offscreen and writes it as a PNG:
//   veltmark_screenshot PIECE OUT.png
// PIECE: window, widgets, message_box, error_popup, yes_no_box, bubble, dropdown.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <map>
#include <string>

#include "gui/main_window/main_widget_controller.h"
#include "gui/popups/ui_services.h"
#include "gui/qml_module.h"
#include "gui/theme/theme.h"

namespace {

// QML for the whole scene, loaded from memory: a fixed 1000x666 window drawing the main widget,
// with a Loader stacked over it whose component is the piece property. Each named Component stages
// one control or popup, opened on completion, and show(name) picks one from its table; an unknown
// name sets null, leaving only the main widget.
const char* WINDOW = R"(
import QtQuick
import QtQuick.Controls
import Launcher

ApplicationWindow {
    width: 1000
    height: 666
    visible: true
    color: Theme.window
    property alias piece: loader.sourceComponent

    MainWidget {
        anchors.fill: parent
        controller: mainWidget
    }
    Item {
        id: stage
        anchors.fill: parent
        Loader { id: loader; anchors.fill: parent }
    }

    Component {
        id: widgets
        Item {
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 90
                color: Theme.panel
            }
            Row {
                x: 30
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 25
                spacing: 20
                StatusImage {
                    width: 40; height: 40
                    source_map: ({ "default": resourceDir + "/images/status/ok.png" })
                }
                LabelB {
                    height: 40
                    bcolor: Qt.rgba(0, 0, 0, 0.4)
                    text: "All mods are up to date"
                }
                DropdownBox {
                    width: 260; height: 40
                    values: ["Veltmark Main Server", "Veltmark Training"]
                }
                DynamicButton {
                    id: play
                    width: 200
                    Component.onCompleted: {
                        states.bind_state("play", "PLAY", null)
                        states.set_button_state("play")
                        // The keyboard's focus ring.
                        forceActiveFocus(Qt.TabFocusReason)
                    }
                }
                HoverButton {
                    label: "Settings"
                    controller.force_hover: true
                    controller.bgcolor_normal: Qt.rgba(0, 0, 0, 0.5)
                }
            }
        }
    }
    Component {
        id: message_box
        Item {
            MessageBox {
                text: "Your mods are being checked.\n[b]Please wait[/b] or read the [color=3572b0][ref=https://veltmark.example.org/wiki]wiki[/ref][/color]."
                markup: true
                Component.onCompleted: open()
            }
        }
    }
    Component {
        id: error_popup
        Item {
            ErrorPopup {
                details: "Build: 0123abcd\nTraceback:\n  at sync_all (torrent_syncer.cpp:120)\n  at run_task (child_runner.cpp:44)\nRuntimeError: the disk is full"
                Component.onCompleted: open()
            }
        }
    }
    Component {
        id: yes_no_box
        Item {
            YesNoBox {
                title: "Publish the changed mods?"
                text: "The following mods have been prepared to be updated:\n@vm_core\n@vm_terrain\n\nUpload them to the master server now?"
                Component.onCompleted: open()
            }
        }
    }
    Component {
        id: bubble
        Item {
            HoverButton {
                x: 400; y: 300
                label: "Hover me"
                Bubble { text: "  A bubble with [b]markup[/b]  "; shown: true; arrow_pos: "top_mid" }
            }
        }
    }
    Component {
        id: dropdown
        Item {
            DropdownBox {
                id: box
                x: 370; y: 250; width: 260; height: 36
                values: ["Veltmark Main Server", "Veltmark Training", "Veltmark Test"]
                Component.onCompleted: Qt.callLater(open_list)
            }
        }
    }
    function show(name) {
        const pieces = { "widgets": widgets, "message_box": message_box, "error_popup": error_popup,
                         "yes_no_box": yes_no_box, "bubble": bubble, "dropdown": dropdown }
        piece = pieces[name] || null
    }
}
)";

}  // namespace

int main(int argc, char** argv) {
    // Exactly a piece name and an output path are required; anything else prints usage and exits
    // with 2, which keeps it apart from the 1 used for later failures.
    if (argc != 3) {
        std::fprintf(
            stderr,
            "usage: %s window|widgets|message_box|error_popup|yes_no_box|bubble|dropdown OUT.png\n",
            argv[0]);
        return 2;
    }
    // Both variables are set before QGuiApplication is built, so the offscreen platform and
    // software renderer are chosen and no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    veltmark::link_launcher_qml_module();
    // Fonts, images and the configuration all come from this compile-time resource directory.
    const QString resources = QStringLiteral(VELTMARK_COMMUNITY_RESOURCES);
    // Theme is configured before any QML loads, since the scene binds Theme.window and
    // Theme.panel.
    veltmark::Theme::configure(
        QStringLiteral("#2FA7D4CC"),
        {resources + "/fonts/DejaVuSans.ttf", resources + "/fonts/DejaVuSans-Bold.ttf"});

    // The links of the default error text, from the shipped configuration.
    QFile config_file(resources + "/launcher_configuration.json");
    config_file.open(QIODevice::ReadOnly);
    // An unreadable or malformed file gives an empty object, and both links then become empty
    // strings.
    const QJsonObject config = QJsonDocument::fromJson(config_file.readAll()).object();
    // The aggregate carries an empty first member, a callback that ignores its string, and the two
    // links read above.
    veltmark::UiServices services({{},
                                   [](const QString&) {},
                                   config["troubleshooting_url"].toString(),
                                   config["bugtracker_url"].toString()},
                                  nullptr);
    // use receives a pointer to a local; services lives until main returns, after the event loop
    // has ended.
    veltmark::UiServices::use(&services);

    veltmark::MainWidgetController main_widget;
    main_widget.setProperty("default_background", resources + "/images/back.png");
    main_widget.set_background_path(QVariant(), false);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    // MainWidget in the scene binds controller to mainWidget, and the widgets piece builds image
    // sources from resourceDir as a file URL string.
    engine.rootContext()->setContextProperty("mainWidget", &main_widget);
    engine.rootContext()->setContextProperty("resourceDir",
                                             QUrl::fromLocalFile(resources).toString());
    engine.loadData(WINDOW);
    // No root object means the QML failed to load or create, which exits with 1.
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    const QString piece = QString::fromLocal8Bit(argv[1]);
    // window is not in show's table, so the call is skipped and only the main widget is captured;
    // names missing from the table end the same way through the null fallback.
    if (piece != QLatin1String("window"))
        QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, piece));
    const QString out = QString::fromLocal8Bit(argv[2]);
    // Starts at 1 so that a timeout or a failed save both exit with failure.
    int code = 1;
    // Grab once frames are being drawn, with a moment for popups to open.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&] {
            // SingleShotConnection drops the connection after the first swapped frame, so only one
            // 500 ms timer is armed; the delay lets popups opened on completion, and the
            // dropdown's deferred open_list, appear.
            QTimer::singleShot(500, &app, [&] {
                const QImage image = window->grabWindow();
                code = image.save(out) ? 0 : 1;
                // The path is printed whether or not save succeeded; the exit code carries the
                // result.
                std::printf("%s\n", out.toLocal8Bit().constData());
                app.quit();
            });
        },
        Qt::SingleShotConnection);
    // If no frame is swapped within 30 seconds the loop quits with code still 1; after a grab,
    // app.quit ends the loop first, so this never fires.
    QTimer::singleShot(30000, &app, [&] {
        std::fprintf(stderr, "no frame was drawn\n");
        app.quit();
    });
    app.exec();
    return code;
}
