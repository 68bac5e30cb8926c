import QtQuick
import QtQuick.Window
import Launcher

Window {
    id: root
    width: 1000
    height: 666
    minimumWidth: 1000
    maximumWidth: 1000
    minimumHeight: 666
    maximumHeight: 666
    visible: true
    title: app.title
    color: "#202020"

    MainWidget {
        anchors.fill: parent
        controller: mainWidget
    }
    // The screens and the popups need Qt Quick Controls: loaded once the first frame is up.
    Loader {
        anchors.fill: parent
        asynchronous: true
        active: false
        focus: true
        sourceComponent: FocusScope {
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
        Component.onCompleted: root.frameSwapped.connect(() => active = true)
    }
}
