import QtQuick
import QtQuick.Controls
import Launcher

// The box of a check box or the circle of a radio button, in the theme's
// edge colour (readable on every panel); white and thicker with the focus.
Rectangle {
    id: indicator

    // The check box or radio button (an AbstractButton).
    property Item control: null
    property bool round: false

    implicitWidth: 18
    implicitHeight: 18
    x: control ? control.leftPadding : 0
    y: control ? control.topPadding + (control.availableHeight - height) / 2 : 0
    radius: round ? width / 2 : 2
    color: control && control.checked && !round ? Theme.button : Theme.window
    border.color: control && control.visualFocus ? Theme.focusRing : Theme.controlBorder
    border.width: control && control.visualFocus ? 2 : 1

    Text {
        visible: !indicator.round && indicator.control && indicator.control.checked
        anchors.centerIn: parent
        text: "\u2713"
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.bold: true
    }
    Rectangle {
        visible: indicator.round && indicator.control && indicator.control.checked
        anchors.centerIn: parent
        width: 8
        height: 8
        radius: 4
        color: Theme.text
    }
}
