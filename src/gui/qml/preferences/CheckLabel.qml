import QtQuick
import QtQuick.Controls
import Launcher

// A check box bound to one true/false setting.
CheckBox {
    id: box

    property PrefScreenController controller: null
    property string settings_name: ""
    property string bubble_text: ""

    property bool loading: false

    function load() {
        if (!controller || settings_name === "")
            return
        loading = true
        checked = controller.setting_flag(settings_name)
        loading = false
    }
    onSettings_nameChanged: load()
    onControllerChanged: load()
    // However it changed: pointer, keyboard or a screen reader's action.
    onCheckedChanged: if (!loading && controller) controller.save_flag(settings_name, checked)
    Keys.onReturnPressed: toggle()
    Keys.onEnterPressed: toggle()

    font.family: Theme.fontFamily
    font.pixelSize: Theme.smallFontSize
    Accessible.role: Accessible.CheckBox
    Accessible.name: text

    Bubble {
        text: box.bubble_text
        shown: box.hovered || box.visualFocus
    }
}
