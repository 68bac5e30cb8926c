import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Launcher

// A switch and a drop-down bound to a setting and its "_enabled" companion.
// Choosing a value switches the setting on: a chosen value is meant to be used.
RowLayout {
    id: row

    property PrefScreenController controller: null
    property string settings_name: ""
    property string label: ""
    property string bubble_text: ""
    property var values: []
    property bool loaded: false
    readonly property alias checkbox: check
    readonly property alias dropdown: dropdown

    function load() {
        if (!controller || settings_name === "")
            return
        loaded = false
        dropdown.default_value = controller.setting_text(settings_name)
        check.loading = true
        check.checked = controller.setting_flag(settings_name + "_enabled")
        check.loading = false
        loaded = true
    }
    function save() {
        if (loaded)
            controller.save_flag_and_text(settings_name, check.checked, dropdown.text)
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
    DropdownBox {
        id: dropdown
        name: row.label
        values: row.values
        implicitWidth: 120
        onTextChanged: row.save()
        onChosen: check.checked = true
    }
    Item { Layout.fillWidth: true }
}
