import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Launcher

// A question with "Yes" and "No"; on_answer(yes) gets the reply once. "No"
// is the default, and Escape answers it.
ChainedPopup {
    id: box

    property string text: ""
    property var on_answer: null

    fallback_title: "Question"
    auto_dismiss: false
    default_button: no
    on_escape: () => reply(false)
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
            HoverButton { id: no; Layout.fillWidth: true; label: "No"; onReleased: box.reply(false) }
        }
    }
}
