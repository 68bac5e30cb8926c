import QtQuick
import QtQuick.Controls
import Launcher

// A titled group of options.
Column {
    id: group

    property string title: ""
    default property alias content: items.data

    spacing: 6
    Label {
        text: group.title
        color: Theme.accent
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSize
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Column {
        id: items
        width: group.width
        spacing: 4
    }
}
