import QtQuick
import Launcher

// The whole text of a label that does not fit, in a bubble while the pointer is over it.
Bubble {
    id: bubble

    property Item label: null

    parent: label
    arrow_pos: "bottom_mid"
    text: label && label.truncated ? Theme.escaped(label.text) : ""
    shown: hover.mouse_hover

    HoverBehavior {
        id: hover
        target: bubble.label
    }
}
