import QtQuick
import QtQuick.Controls
import Launcher

// A check box bound to one true/false setting.
CheckBox {
    id: box

    property PrefScreenController controller: null
    property string settings_name: ""
    property string bubble_text: ""

    function load() {
        if (controller && settings_name !== "")
            checked = controller.setting_flag(settings_name)
    }
    onSettings_nameChanged: load()
    onControllerChanged: load()
    onToggled: controller.save_flag(settings_name, checked)
    Keys.onReturnPressed: toggle(), toggled()
    Keys.onEnterPressed: toggle(), toggled()

    font.family: Theme.fontFamily
    font.pixelSize: Theme.smallFontSize
    Accessible.role: Accessible.CheckBox
    Accessible.name: text

    Bubble {
        text: box.bubble_text
        shown: box.hovered || box.visualFocus
    }
}
