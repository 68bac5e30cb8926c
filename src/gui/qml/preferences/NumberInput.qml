import QtQuick
import QtQuick.Controls
import Launcher

// A one-line input of digits only; its value is stored when it loses the focus.
TextField {
    id: input

    property PrefScreenController controller: null
    // The settings key the value goes to.
    property string settings_name: ""
    // What the settings hold; shown while the input has no focus.
    property string stored: ""

    function show_stored() { if (!activeFocus) text = stored }
    onStoredChanged: show_stored()
    Component.onCompleted: show_stored()
    onActiveFocusChanged: {
        if (!activeFocus && controller) {
            controller.speed_input_unfocused(settings_name, text)
            show_stored()
        }
    }
    Keys.onReturnPressed: nextItemInFocusChain().forceActiveFocus(Qt.TabFocusReason)
    Keys.onEnterPressed: nextItemInFocusChain().forceActiveFocus(Qt.TabFocusReason)

    validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
    maximumLength: 9
    inputMethodHints: Qt.ImhDigitsOnly
    selectByMouse: true
    color: Theme.text
    background: FieldBackground { field: input }
    implicitWidth: 110
    font.family: Theme.fontFamily
    font.pixelSize: Theme.smallFontSize
    Accessible.role: Accessible.EditableText
}
