import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Launcher

// A switch and a file path bound to a setting and its "_enabled" companion;
// the path is typed or chosen in the native file chooser. A path the player
// enters switches the setting on.
RowLayout {
    id: row

    property PrefScreenController controller: null
    property string settings_name: ""
    property string label: ""
    property string bubble_text: ""
    property var filetypes: [["SQM files", "*.sqm"], ["All files", "*"]]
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
    function choose_path() {
        chooser.controller.path = input.text
        chooser.open()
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
        label: "..."
        implicitWidth: 44
        bubble_text: "Choose the file."
        Accessible.name: "Choose " + row.label
        onReleased: row.choose_path()
    }
    FileChooser {
        id: chooser
        open_at_once: false
        controller: FileChooserController {
            select_dir: false
            title: row.label
            filetypes: row.filetypes
            onPath_chosen: path => {
                const refusal = row.controller.mission_file_refusal(path)
                if (refusal !== "") {
                    refuse(refusal)
                    return
                }
                input.text = row.controller.local_file(path)
                row.entered()
            }
        }
    }
}
