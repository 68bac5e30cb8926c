import QtQuick
import QtQuick.Controls
import Launcher

// A check box bound to one true/false setting.
SettingSwitch {
    id: box

    property PrefScreenController controller: null
    property string settings_name: ""

    function load() {
        if (!controller || settings_name === "")
            return
        loading = true
        checked = controller.setting_flag(settings_name)
        loading = false
    }
    onSettings_nameChanged: load()
    onControllerChanged: load()
    onChanged: if (controller) controller.save_flag(settings_name, checked)
    Accessible.name: text
}
