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
    PopupHost {
        anchors.fill: parent
    }
}
