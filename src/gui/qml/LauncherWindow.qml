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
    // The screen and the popups need Qt Quick Controls: loaded once the first frame is up.
    Loader {
        anchors.fill: parent
        asynchronous: true
        active: false
        sourceComponent: Item {
            InstallScreen {
                anchors.fill: parent
                controller: installScreen
            }
            PopupHost {
                anchors.fill: parent
            }
        }
        Component.onCompleted: root.frameSwapped.connect(() => active = true)
    }
}
