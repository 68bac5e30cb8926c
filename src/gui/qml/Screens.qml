import QtQuick
import Launcher

// The launcher's two screens and the popups' host. Loaded by the window after
// its first frame: the Qt Quick Controls they use load with them.
FocusScope {
    id: screens

    required property BaseApp app
    required property WindowGameUi gameUi
    required property InstallScreenController installScreen
    required property PrefScreenController prefScreen

    // "install_screen" or "pref_screen".
    property string current: "install_screen"

    focus: true

    // The window's palette: dark, for what the theme does not draw itself,
    // the folder chooser among them where the system has no chooser of its own.
    Component.onCompleted: {
        const palette = screens.Window.window.palette
        palette.window = Theme.popupBackground
        palette.windowText = Theme.text
        palette.base = Theme.window
        palette.alternateBase = Theme.popupBackground
        palette.text = Theme.text
        palette.button = Theme.button
        palette.buttonText = Theme.text
        palette.highlight = Theme.button
        palette.highlightedText = Theme.text
        palette.placeholderText = Theme.textDim
        palette.mid = Theme.controlBorder
        palette.light = Theme.buttonHover
        palette.midlight = Theme.buttonHover
        palette.dark = Theme.window
        palette.shadow = Theme.window
    }

    InstallScreen {
        anchors.fill: parent
        controller: screens.installScreen
        app: screens.app
        gameUi: screens.gameUi
        visible: screens.current === "install_screen"
        focus: visible
        onPreferences_requested: screens.current = "pref_screen"
    }
    PrefScreen {
        anchors.fill: parent
        controller: screens.prefScreen
        visible: screens.current === "pref_screen"
        focus: visible
        onBack_requested: screens.current = "install_screen"
    }
    PopupHost {
        anchors.fill: parent
    }
}
