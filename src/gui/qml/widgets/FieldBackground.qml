import QtQuick
import Launcher

// The frame of a text field: the theme's edge colour, white and thicker while
// the field has the focus.
Rectangle {
    property Item field: null

    implicitHeight: 30
    color: Theme.controlFill
    border.color: field && field.activeFocus ? Theme.focusRing : Theme.controlBorder
    border.width: field && field.activeFocus ? 2 : 1
    radius: 2
}
