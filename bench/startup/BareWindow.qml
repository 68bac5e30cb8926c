import QtQuick
import QtQuick.Window

Window {
    width: 1000
    height: 666
    minimumWidth: 1000
    maximumWidth: 1000
    minimumHeight: 666
    maximumHeight: 666
    visible: true
    title: "Bare window"
    color: "#202020"
}
