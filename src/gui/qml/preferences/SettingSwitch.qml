import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Launcher

// The switch of a labelled setting: toggled by the pointer, the space bar or
// Enter; changed() asks the row to save.
CheckBox {
    id: check

    property string bubble_text: ""
    signal changed()

    Layout.preferredWidth: 150
    font.family: Theme.fontFamily
    font.pixelSize: Theme.smallFontSize
    onToggled: check.changed()
    Keys.onReturnPressed: { toggle(); check.changed() }
    Keys.onEnterPressed: { toggle(); check.changed() }
    Accessible.role: Accessible.CheckBox
    Accessible.name: "Use " + text
    Bubble {
        text: check.bubble_text
        shown: check.hovered || check.visualFocus
    }
}
