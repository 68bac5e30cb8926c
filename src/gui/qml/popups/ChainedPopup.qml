import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Launcher

// A themed modal popup: title, a separator in the dominant colour and the
// content below. Its height fits its content when it opens and when asked
// (update_vertical_size). chain_open() queues it on the application's chain.
// It opens with the keyboard's focus on default_button, so that Enter answers
// with it; Escape calls on_escape, or dismisses the popup.
Popup {
    id: popup

    property string title: ""
    // Shown when no title is given: no dialog goes without one.
    property string fallback_title: "Message"
    readonly property string shown_title: title !== "" ? title : fallback_title
    property color separator_color: Theme.accent
    // Closes on a press outside the popup.
    property bool auto_dismiss: true
    // function(popup): true keeps the popup open.
    property var on_dismiss: null
    property bool destroy_when_closed: false
    // The button that Enter presses when the popup opens.
    property Item default_button: null
    // function(): what Escape does; null dismisses the popup, unless escape_closes is off.
    property var on_escape: null
    property bool escape_closes: true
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
    // The tab reason shows the focus ring: the keyboard acts on that button now.
    onOpened: if (default_button) default_button.forceActiveFocus(Qt.TabFocusReason)
    function escape_pressed() {
        if (typeof on_escape === "function")
            on_escape()
        else if (escape_closes)
            dismiss()
    }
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
        // Keys that no control inside took come here.
        Keys.onEscapePressed: popup.escape_pressed()
        Accessible.role: Accessible.Dialog
        Accessible.name: popup.shown_title
        Column {
            id: header
            width: parent.width
            spacing: 6
            bottomPadding: 10
            Label {
                width: parent.width
                objectName: "popup_title"
                text: popup.shown_title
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
