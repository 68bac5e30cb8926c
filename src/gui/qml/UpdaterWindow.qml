import QtQuick
import QtQuick.Window
import Launcher

Window {
    id: root
    width: 400
    height: 150
    minimumWidth: 400
    maximumWidth: 400
    minimumHeight: 150
    maximumHeight: 150
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: true
    title: app.title
    color: "#202020"
}
