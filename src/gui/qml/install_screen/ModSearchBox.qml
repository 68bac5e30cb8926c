import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Launcher

// One "missing mods" question: search a folder for all of them at once, or
// download them. Downloading is the default; Escape declines the search too.
ChainedPopup {
    id: box

    // The missing mods, whose locations the player may set by hand.
    property ModListController list: null
    // function(action, location)
    property var on_selection: null
    // function(path): null accepts the folder, a text refuses it.
    property var check_location: null
    // Where the folder chooser opens.
    property string start_path: ""

    title: "Missing mods"
    default_button: continue_button
    on_escape: () => answer("download", "")
    width: 600
    auto_dismiss: false
    destroy_when_closed: true

    function answer(action, location) {
        box.dismiss()
        if (typeof on_selection === "function")
            on_selection(action, location)
    }

    Column {
        width: parent.width
        spacing: 10
        Label {
            width: parent.width
            text: "These mods could not be found on your disk:"
            wrapMode: Text.Wrap
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSize
        }
        ModListView {
            id: modlist
            objectName: "modlist"
            width: parent.width
            height: Math.min(contentHeight, 220)
            controller: box.list
        }
        RowLayout {
            width: parent.width
            spacing: 50
            HoverButton {
                Layout.fillWidth: true
                label: "Search"
                bubble_text: "Select a folder to look for all the missing mods at once."
                onReleased: {
                    chooser.controller.path = box.start_path
                    chooser.open()
                }
            }
            HoverButton {
                id: continue_button
                objectName: "continue_button"
                Layout.fillWidth: true
                label: box.list && box.list.all_present ? "OK" : "Download missing"
                bubble_text: "Download the mods that are still missing."
                onReleased: box.answer("download", "")
            }
        }
    }
    FileChooser {
        id: chooser
        open_at_once: false
        controller: FileChooserController {
            select_dir: true
            title: "Select a location to search for all the missing mods at once."
            onPath_chosen: path => {
                const refusal = box.check_location ? box.check_location(path) : ""
                if (refusal !== "")
                    refuse(refusal)
                else
                    box.answer("search", path)
            }
        }
    }
}
