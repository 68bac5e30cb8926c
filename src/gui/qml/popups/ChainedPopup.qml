import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Launcher

// A themed modal popup: title, a separator in the dominant colour and the
// content below. Its height fits its content when it opens and when asked
// (update_vertical_size). chain_open() queues it on the application's chain.
Popup {
    id: popup

    property string title: ""
    property color separator_color: Theme.dominant
    // Closes on a press outside the popup.
    property bool auto_dismiss: true
    // function(popup): true keeps the popup open.
    property var on_dismiss: null
    property bool destroy_when_closed: false
    default property alias content: holder.data
    readonly property real decorations: header.implicitHeight + topPadding + bottomPadding

    function chain_open() { PopupChain.chain_open(popup) }
    function dismiss() {
        if (typeof on_dismiss === "function" && on_dismiss(popup) === true)
            return
        close()
    }
    // The height follows the content by binding; this only forces a layout now.
    function update_vertical_size() {
        for (let i = 0; i < holder.children.length; ++i)
            if (typeof holder.children[i].forceLayout === "function")
                holder.children[i].forceLayout()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    width: 600
    // Fits the content, within the window.
    height: Math.min(parent ? parent.height - 20 : 500, Math.ceil(decorations + holder.height))
    padding: 12
    // Keyboard focus goes back where it was, so that keys keep working on the screen below.
    property Item focus_before: null
    onAboutToShow: focus_before = parent ? parent.Window.activeFocusItem : null
    onClosed: {
        if (focus_before)
            focus_before.forceActiveFocus()
        if (destroy_when_closed)
            popup.destroy()
    }

    HoverBehavior {
        target: popup.background
        onPressed_outside: if (popup.opened && popup.auto_dismiss) popup.dismiss()
    }

    background: Rectangle {
        color: Theme.popupBackground
        border.color: Qt.rgba(1, 1, 1, 0.15)
        radius: 3
    }

    contentItem: Column {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: popup.title
        Column {
            id: header
            width: parent.width
            spacing: 6
            bottomPadding: 10
            Label {
                width: parent.width
                text: popup.title
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.titleFontSize
                elide: Text.ElideRight
            }
            Rectangle {
                width: parent.width
                height: 2
                color: popup.separator_color
            }
        }
        Item {
            id: holder
            width: parent.width
            height: childrenRect.height
        }
    }
}
