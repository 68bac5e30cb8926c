import QtQuick
import QtQuick.Controls
import Launcher

// A bubble with markup for its parent, below it when arrow_pos begins with
// "top", above it otherwise; centred horizontally. It goes when its parent
// does (a screen or a popup closing under the pointer leaves no bubble behind).
ToolTip {
    id: bubble

    property string arrow_pos: "top_mid"
    property bool shown: false
    readonly property string trimmed: text.trim()
    readonly property bool below: arrow_pos.startsWith("top")

    visible: shown && trimmed !== "" && parent !== null && parent.visible
    delay: 0
    padding: 15
    x: parent ? (parent.width - width) / 2 : 0
    y: below ? (parent ? parent.height : 0) : -height

    contentItem: Text {
        text: Theme.rich(bubble.trimmed)
        textFormat: Text.RichText
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.smallFontSize
    }
    background: Rectangle {
        color: Theme.popupBackground
        border.color: Theme.accent
        radius: 4
    }
}
