import QtQuick
import QtQuick.Controls
import Launcher

// A message with an "Ok" button, shown through the chain or on its own.
ChainedPopup {
    id: box

    property string text: ""
    property bool markup: false
    property bool hide_button: false

    title: "Message"
    default_button: ok
    escape_closes: !hide_button

    Column {
        width: parent.width
        spacing: 12
        Label {
            id: message
            objectName: "message"
            width: parent.width
            text: Theme.rich(box.text, box.markup)
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSize
            onLinkActivated: link => UiServices.open_hyperlink(link)
            Accessible.role: Accessible.StaticText
            Accessible.name: box.text
        }
        HoverButton {
            id: ok
            visible: !box.hide_button
            anchors.horizontalCenter: parent.horizontalCenter
            width: 150
            label: "Ok"
            onReleased: box.dismiss()
        }
    }
}
