import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Launcher

// One "mod found" question: use the copy found through a link, copy it, or
// skip it. "Use that mod" is the default; Escape skips.
ChainedPopup {
    id: box

    property string mod_name: ""
    property var locations: []
    // function(mod_name, location, action)
    property var on_selection: null
    // function(location): whether it lies outside the mods directory.
    property var outside: location => true

    title: "Mod found on your disk"
    default_button: use
    on_escape: () => choose("ignore")
    width: 600
    auto_dismiss: false
    destroy_when_closed: true

    function choose(action) {
        box.dismiss()
        if (typeof on_selection === "function")
            on_selection(box.mod_name, dropdown.text, action)
    }

    Column {
        width: parent.width
        spacing: 10
        Label {
            width: 570
            anchors.horizontalCenter: parent.horizontalCenter
            text: Theme.rich("\nThe mod [b]" + Theme.escaped(box.mod_name)
                             + "[/b] has been found in the following location(s):\n", true)
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSize
            Accessible.role: Accessible.StaticText
            Accessible.name: "The mod " + box.mod_name + " has been found"
        }
        DropdownBox {
            id: dropdown
            width: parent.width
            name: "Location of " + box.mod_name
            values: box.locations
            default_value: box.locations.length > 0 ? box.locations[0] : ""
        }
        Label {
            width: parent.width
            visible: box.outside(dropdown.text)
            text: "If you use it directly, files in that folder that do not belong to the mod will be removed."
            wrapMode: Text.Wrap
            color: Theme.warning
            font.family: Theme.fontFamily
            font.pixelSize: Theme.smallFontSize
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { width: 1; height: 8 }
        RowLayout {
            width: parent.width
            spacing: 50
            HoverButton {
                id: use
                Layout.fillWidth: true
                label: "Use that mod"
                bubble_text: "Use that mod directly (fastest, takes almost\nno additional space [color=ff3333]but may modify the\noriginal mod on your disk while synchronizing[/color])."
                onReleased: box.choose("use")
            }
            HoverButton {
                Layout.fillWidth: true
                label: "Copy it"
                bubble_text: "Create a local copy of the mod and only download\nthe missing files (faster, takes additional space)."
                onReleased: box.choose("copy")
            }
            HoverButton {
                Layout.fillWidth: true
                label: "Skip"
                bubble_text: "Do not use the location(s) above.\nYou can search for this mod in\nanother location later.\n"
                onReleased: box.choose("ignore")
            }
        }
    }
}
