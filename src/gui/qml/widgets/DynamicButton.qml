import QtQuick
import Launcher

// A hover button whose text and action follow a named state.
HoverButton {
    id: control

    property DynamicButtonController states: DynamicButtonController {}

    controller: states
    label: states.text
    onReleased: states.release()
}
