import QtQuick
import QtQuick.Window
import Launcher

Window {
    id: root

    required property BaseApp app
    required property MainWidgetController mainWidget
    required property WindowGameUi gameUi
    required property InstallScreenController installScreen
    required property PrefScreenController prefScreen

    width: 1000
    height: 666
    minimumWidth: 1000
    maximumWidth: 1000
    minimumHeight: 666
    maximumHeight: 666
    visible: true
    title: root.app.title
    color: "#202020"

    MainWidget {
        anchors.fill: parent
        controller: root.mainWidget
    }
    // The screens and the popups need Qt Quick Controls: their file is named
    // only once the first frame is up, so that nothing of them loads before.
    Loader {
        id: screens
        anchors.fill: parent
        asynchronous: true
        focus: true

        function load() {
            if (status !== Loader.Null)
                return
            setSource("Screens.qml", {
                app: root.app,
                gameUi: root.gameUi,
                installScreen: root.installScreen,
                prefScreen: root.prefScreen
            })
        }
        Component.onCompleted: root.frameSwapped.connect(load)
    }
}
