import QtQuick
import QtQuick.Controls
import Launcher

// A button with hover colours, the hover sound, a highlight while hovered, an
// optional bubble and a white ring while it has the keyboard's focus.
Button {
    id: control

    property HoverButtonController controller: HoverButtonController {}
    // The text before the controller's prefix is applied.
    property string label: ""
    property string bubble_text: ""
    property string arrow_pos: "top_mid"
    // Shown with the keyboard's focus only; the pointer's click gives no ring.
    readonly property bool focus_ring_shown: visualFocus
    readonly property bool mouse_hover: hover.mouse_hover

    text: controller.prefixed(label)
    enabled: !controller.disabled
    implicitHeight: Theme.buttonHeight
    implicitWidth: Math.max(120, contentItem.implicitWidth + 30)
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSize
    font.bold: true
    hoverEnabled: false

    Accessible.role: Accessible.Button
    Accessible.name: text
    // The buttons act on release; a screen reader's press is a release too.
    Accessible.onPressAction: control.press_and_release()
    // Enter acts like the space bar.
    Keys.onReturnPressed: control.press_and_release()
    Keys.onEnterPressed: control.press_and_release()
    onPressed: controller.on_press()

    function press_and_release() {
        if (!enabled)
            return
        controller.on_press()
        released()
    }

    HoverBehavior {
        id: hover
        target: control
    }
    Binding {
        target: control.controller
        property: "mouse_hover"
        value: hover.mouse_hover
    }
    Connections {
        target: control.controller
        function onPlay_sound(name) { UiServices.play_sound(name) }
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.controller.text_color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        readonly property color base: control.controller.has_background
                                      ? control.controller.background_color : Theme.button
        // The highlight while hovered: a darker shade, so that the white text still reads.
        color: control.controller.hover_look && !control.controller.has_background
               ? Theme.buttonHover : base
        border.color: Theme.accent
        border.width: 1
        opacity: control.enabled ? 1 : 0.5

        Rectangle {
            objectName: "focus_ring"
            visible: control.focus_ring_shown
            anchors.fill: parent
            anchors.margins: 3
            color: "transparent"
            border.color: Theme.focusRing
            border.width: 2
        }
    }

    Bubble {
        text: control.bubble_text
        arrow_pos: control.arrow_pos
        shown: hover.mouse_hover
    }
}
