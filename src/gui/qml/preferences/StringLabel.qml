import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Launcher

// A label and a text field bound to one text setting.
RowLayout {
    id: row

    property PrefScreenController controller: null
    property string settings_name: ""
    property string label: ""
    property string bubble_text: ""
    property alias field_value: input.text
    readonly property alias textinput: input

    function load() {
        if (controller && settings_name !== "")
            input.text = controller.setting_text(settings_name)
    }
    onSettings_nameChanged: load()
    onControllerChanged: load()
    spacing: 8

    Label {
        text: row.label
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.smallFontSize
        Layout.preferredWidth: 150
    }
    TextField {
        id: input
        Layout.fillWidth: true
        font.family: Theme.fontFamily
        font.pixelSize: Theme.smallFontSize
        selectByMouse: true
        color: Theme.text
        background: FieldBackground { field: input }
        onTextEdited: row.controller.save_text(row.settings_name, text)
        Keys.onReturnPressed: nextItemInFocusChain().forceActiveFocus(Qt.TabFocusReason)
        Accessible.role: Accessible.EditableText
        Accessible.name: row.label
        Bubble {
            text: row.bubble_text
            shown: input.hovered
        }
    }
}
