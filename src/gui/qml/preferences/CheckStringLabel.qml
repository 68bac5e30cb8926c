import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Launcher

// A switch and a text bound to a setting and its "_enabled" companion; the
// suggestions, when there are any, fill the text from a menu. A text the
// player enters switches the setting on.
RowLayout {
    id: row

    property PrefScreenController controller: null
    property string settings_name: ""
    property string label: ""
    property string bubble_text: ""
    property var suggestions: []
    readonly property alias checkbox: check
    readonly property alias textinput: input

    function load() {
        if (!controller || settings_name === "")
            return
        input.text = controller.setting_text(settings_name)
        check.loading = true
        check.checked = controller.setting_flag(settings_name + "_enabled")
        check.loading = false
    }
    function save() { controller.save_flag_and_text(settings_name, check.checked, input.text) }
    function entered() {
        if (input.text !== "")
            check.checked = true
        save()
    }
    onSettings_nameChanged: load()
    onControllerChanged: load()
    spacing: 8

    SettingSwitch {
        id: check
        text: row.label
        bubble_text: row.bubble_text
        onChanged: row.save()
    }
    TextField {
        id: input
        Layout.fillWidth: true
        font.family: Theme.fontFamily
        font.pixelSize: Theme.smallFontSize
        selectByMouse: true
        color: Theme.text
        background: FieldBackground { field: input }
        onTextEdited: row.entered()
        Keys.onReturnPressed: nextItemInFocusChain().forceActiveFocus(Qt.TabFocusReason)
        Accessible.role: Accessible.EditableText
        Accessible.name: row.label
    }
    HoverButton {
        id: pick
        visible: row.suggestions.length > 0
        label: "\u25BE"
        implicitWidth: 36
        bubble_text: "Choose one of your Arma 3 profiles."
        Accessible.name: "Choose " + row.label
        onReleased: menu.popup(pick, 0, pick.height)
        Menu {
            id: menu
            Repeater {
                model: row.suggestions
                MenuItem {
                    required property string modelData
                    text: modelData
                    onTriggered: {
                        input.text = modelData
                        row.entered()
                    }
                }
            }
        }
    }
}
