import QtQuick
import QtQuick.Controls
import Launcher

// A label with a filled background behind its text; a text that does not fit
// shows whole in a bubble.
Rectangle {
    id: box

    property alias text: label.text
    property alias label: label
    property color bcolor: Qt.rgba(1, 1, 1, 1)
    property bool markup: false

    color: bcolor
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 8

    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Label {
        id: label
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSize
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: box.markup ? Text.RichText : Text.PlainText
    }
    FullTextBubble { label: box.label }
}
