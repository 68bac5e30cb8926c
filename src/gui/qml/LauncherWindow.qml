import QtQuick
import QtQuick.Window
import Launcher

Window {
    id: root
    width: 1000
    height: 666
    minimumWidth: 1000
    maximumWidth: 1000
    minimumHeight: 666
    maximumHeight: 666
    visible: true
    title: app.title
    color: "#202020"

    MainWidget {
        anchors.fill: parent
        controller: mainWidget
    }
    // The screens and the popups need Qt Quick Controls: their file is named
    // only once the first frame is up, so that nothing of them loads before.
    Loader {
        anchors.fill: parent
        asynchronous: true
        focus: true
        Component.onCompleted: root.frameSwapped.connect(() => source = "Screens.qml")
    }
}
