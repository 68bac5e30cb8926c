import QtQuick
import Launcher

// One of the game's options, shown by the control its table row names. Its
// required properties are the option list's roles.
Loader {
    id: row

    property PrefScreenController controller: null
    required property string key
    required property string control
    required property string label
    required property string bubble
    required property var choices
    required property bool suggests_profiles

    sourceComponent: {
        switch (control) {
        case "check_text": return check_text
        case "check_dropdown": return check_dropdown
        case "check_file": return check_file
        case "text": return free_text
        default: return check
        }
    }

    Component {
        id: check
        CheckLabel { controller: row.controller; settings_name: row.key; text: row.label; bubble_text: row.bubble }
    }
    Component {
        id: check_text
        CheckStringLabel {
            controller: row.controller
            settings_name: row.key
            label: row.label
            bubble_text: row.bubble
            suggestions: row.suggests_profiles && row.controller ? row.controller.player_profiles : []
        }
    }
    Component {
        id: check_dropdown
        CheckDropdownLabel { controller: row.controller; settings_name: row.key; label: row.label; values: row.choices; bubble_text: row.bubble }
    }
    Component {
        id: check_file
        CheckFileLabel { controller: row.controller; settings_name: row.key; label: row.label; bubble_text: row.bubble }
    }
    Component {
        id: free_text
        StringLabel { controller: row.controller; settings_name: row.key; label: row.label; bubble_text: row.bubble }
    }
}
