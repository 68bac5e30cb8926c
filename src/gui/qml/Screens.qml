import QtQuick
import Launcher

// The launcher's two screens and the popups' host. Loaded by the window after
// its first frame: the Qt Quick Controls they use load with them.
FocusScope {
    id: screens

    // "install_screen" or "pref_screen".
    property string current: "install_screen"

    focus: true

    InstallScreen {
        anchors.fill: parent
        controller: installScreen
        visible: screens.current === "install_screen"
        focus: visible
        onPreferences_requested: screens.current = "pref_screen"
    }
    PrefScreen {
        anchors.fill: parent
        controller: prefScreen
        visible: screens.current === "pref_screen"
        focus: visible
        onBack_requested: screens.current = "install_screen"
    }
    PopupHost {
        anchors.fill: parent
    }
}
