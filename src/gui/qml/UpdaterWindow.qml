import QtQuick
import QtQuick.Window
import Launcher

// The self-updater: what it is doing, and a button to give up.
Window {
    id: root

    required property BaseApp app
    required property UpdaterController updater

    width: 400
    height: 150
    minimumWidth: 400
    maximumWidth: 400
    minimumHeight: 150
    maximumHeight: 150
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: true
    title: root.app.title
    color: "#202020"

    Text {
        id: status_label
        objectName: "status_label"
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        text: root.updater.status_text
        color: root.updater.status_error ? "#ff5555" : "#e0e0e0"
        font.pixelSize: 13
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    // Plain Qt Quick: the updater starts without Qt Quick Controls.
    Rectangle {
        id: abort_button
        objectName: "abort_button"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 14 }
        width: 120
        height: 32
        radius: 3
        color: abortArea.containsMouse ? "#3a8fb7" : "#2f6f8f"
        Text {
            anchors.centerIn: parent
            text: "Abort"
            color: "white"
            font.bold: true
        }
        MouseArea {
            id: abortArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: root.updater.abort()
        }
        Accessible.role: Accessible.Button
        Accessible.name: "Abort"
        Accessible.onPressAction: root.updater.abort()
        Component.onCompleted: root.updater.start()
    }
}
