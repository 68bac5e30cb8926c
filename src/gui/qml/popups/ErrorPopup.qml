import QtQuick
import QtQuick.Controls
import Launcher

// An error for the player: the message, the details in a scrolling field
// (copied to the clipboard as soon as the popup is made) and an "Ok" button.
ChainedPopup {
    id: box

    property string message: UiServices.default_error_text
    property string details: ""
    property bool markup: true

    title: "An error occurred"
    auto_dismiss: false
    default_button: ok
    Component.onCompleted: if (details !== "") UiServices.copy_to_clipboard(details)

    Column {
        width: parent.width
        spacing: 12
        Label {
            width: Math.min(550, parent.width)
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: Theme.rich(box.message, box.markup)
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSize
            onLinkActivated: link => UiServices.open_hyperlink(link)
            Accessible.role: Accessible.StaticText
            Accessible.name: box.message
        }
        ScrollView {
            id: scroller
            visible: box.details !== ""
            width: parent.width
            height: visible ? 240 : 0
            ScrollBar.vertical.width: 12
            ScrollBar.horizontal.height: 12
            TextArea {
                text: box.details
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.NoWrap
                color: Theme.text
                font.family: "monospace"
                font.pixelSize: Theme.smallFontSize
                background: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }
                Accessible.role: Accessible.EditableText
                Accessible.name: "Error details"
            }
        }
        HoverButton {
            id: ok
            visible: !box.auto_dismiss
            anchors.horizontalCenter: parent.horizontalCenter
            width: 150
            height: 40
            label: "Ok"
            onReleased: box.dismiss()
        }
    }
}
