import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Launcher

// A question with "Yes" and "No"; on_answer(yes) gets the reply once.
ChainedPopup {
    id: box

    property string text: ""
    property var on_answer: null

    auto_dismiss: false
    destroy_when_closed: true

    function reply(yes) {
        box.dismiss()
        if (typeof on_answer === "function")
            on_answer(yes)
    }

    Column {
        width: parent.width
        spacing: 12
        Label {
            width: parent.width
            text: box.text
            wrapMode: Text.Wrap
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSize
            Accessible.role: Accessible.StaticText
            Accessible.name: box.text
        }
        RowLayout {
            width: parent.width
            spacing: 50
            HoverButton { Layout.fillWidth: true; label: "Yes"; onReleased: box.reply(true) }
            HoverButton { Layout.fillWidth: true; label: "No"; default_choice: true; onReleased: box.reply(false) }
        }
    }
}
