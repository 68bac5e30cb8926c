import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Launcher

// The switch of a labelled setting: toggled by the pointer, the space bar,
// Enter or a screen reader; changed() asks the row to save unless the row is
// loading it.
CheckBox {
    id: check

    property string bubble_text: ""
    property bool loading: false
    signal changed()

    Layout.preferredWidth: 150
    font.family: Theme.fontFamily
    font.pixelSize: Theme.smallFontSize
    onCheckedChanged: if (!loading) check.changed()
    Keys.onReturnPressed: toggle()
    Keys.onEnterPressed: toggle()
    indicator: CheckIndicator { control: check }
    contentItem: Text {
        leftPadding: check.indicator.width + check.spacing
        text: check.text
        font: check.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }
    Accessible.role: Accessible.CheckBox
    Accessible.name: "Use " + text
    HoverBehavior {
        id: hover
        target: check
    }
    Bubble {
        text: check.bubble_text
        shown: hover.mouse_hover || check.visualFocus
    }
}
