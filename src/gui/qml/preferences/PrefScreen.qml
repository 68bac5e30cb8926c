import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Launcher

// The preferences: the mods panel on the left (folder, speed limits, seeding,
// the mods), the game's options on the right. Every control writes straight
// into the settings. Escape or Back returns to the install screen.
FocusScope {
    id: screen

    property PrefScreenController controller: null
    signal back_requested()

    Component.onCompleted: controller.check_childs()
    Keys.onEscapePressed: screen.back_requested()

    component Heading: Label {
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.smallFontSize
    }

    Pane {
        anchors.fill: parent
        padding: 20
        background: Rectangle { color: Theme.screenBackground }
        palette {
            window: Theme.popupBackground
            windowText: Theme.text
            text: Theme.text
            base: Qt.rgba(1, 1, 1, 0.1)
            alternateBase: Qt.rgba(1, 1, 1, 0.05)
            button: Theme.button
            buttonText: Theme.text
            highlight: Theme.button
            highlightedText: "white"
            placeholderText: Theme.textDim
            light: Qt.rgba(1, 1, 1, 0.25)
            midlight: Qt.rgba(1, 1, 1, 0.2)
            mid: Theme.controlBorder
            dark: Qt.rgba(1, 1, 1, 0.6)
        }

        Label {
            id: title
            text: "Preferences"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.titleFontSize
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        HoverButton {
            id: back
            objectName: "back_button"
            anchors { right: parent.right; top: parent.top }
            label: "Back"
            bubble_text: "Back to the mods and the servers (Escape)."
            onReleased: screen.back_requested()
        }

        // The mods panel.
        Column {
            id: mods_options
            objectName: "mods_options"
            anchors { left: parent.left; top: back.bottom; topMargin: 12; bottom: parent.bottom }
            width: 450
            spacing: 8

            OptionGroup {
                width: parent.width
                title: "Mods directory"
                RowLayout {
                    width: parent.width
                    spacing: 8
                    TextField {
                        id: path_text_input
                        objectName: "path_text_input"
                        Layout.fillWidth: true
                        readOnly: true
                        text: screen.controller.mods_directory
                        placeholderText: "Not chosen yet"
                        color: Theme.text
                        background: FieldBackground { field: path_text_input }
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.smallFontSize
                        Accessible.role: Accessible.EditableText
                        Accessible.name: "Mods directory"
                    }
                    HoverButton {
                        id: mod_location_selection
                        objectName: "mod_location_selection"
                        label: "Choose..."
                        enabled: screen.controller.action_widgets_enabled
                        bubble_text: "Choose the folder that holds the community's mods.\nThe mods are checked again there."
                        Accessible.name: "Choose the mods directory"
                        onReleased: {
                            moddir_chooser.controller.path = screen.controller.chooser_start()
                            moddir_chooser.open()
                        }
                    }
                }
            }
            OptionGroup {
                width: parent.width
                title: "Speed limits (KB/s, 0 for none)"
                RowLayout {
                    spacing: 8
                    Heading { text: "Download" }
                    NumberInput {
                        id: max_download_speed_input
                        objectName: "max_download_speed_input"
                        controller: screen.controller
                        settings_name: "max_download_speed"
                        stored: screen.controller.max_download_speed
                        Accessible.name: "Download limit"
                    }
                    Heading { text: "Upload"; Layout.leftMargin: 12 }
                    NumberInput {
                        id: max_upload_speed_input
                        objectName: "max_upload_speed_input"
                        controller: screen.controller
                        settings_name: "max_upload_speed"
                        stored: screen.controller.max_upload_speed
                        Accessible.name: "Upload limit"
                    }
                }
            }
            OptionGroup {
                width: parent.width
                title: "Share the mods with other players"
                Row {
                    spacing: 4
                    Repeater {
                        model: [
                            { id: "sbox_while_not_playing", type: "while_not_playing", label: "While not playing",
                              bubble: "Seed while Arma 3 is not running." },
                            { id: "sbox_never", type: "never", label: "Never",
                              bubble: "Never upload to other players." },
                            { id: "sbox_always", type: "always", label: "Always",
                              bubble: "Seed even while you play." }
                        ]
                        RadioButton {
                            id: radio
                            required property var modelData
                            objectName: modelData.id
                            property string seeding_type: modelData.type
                            text: modelData.label
                            checked: screen.controller.seeding_type === seeding_type
                            // However it was chosen: pointer, keyboard or a screen reader's action.
                            onCheckedChanged: if (checked) screen.controller.set_seeding_type(seeding_type)
                            Keys.onReturnPressed: checked = true
                            Keys.onEnterPressed: checked = true
                            indicator: CheckIndicator { control: radio; round: true }
                            contentItem: Text {
                                leftPadding: radio.indicator.width + radio.spacing
                                text: radio.text
                                font: radio.font
                                color: Theme.text
                                verticalAlignment: Text.AlignVCenter
                            }
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.smallFontSize
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: "Seed: " + text
                            Bubble {
                                text: radio.modelData.bubble
                                shown: radio.hovered || radio.visualFocus
                            }
                        }
                    }
                }
            }
            RowLayout {
                width: parent.width
                Label {
                    text: "Mods"
                    color: Theme.accent
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSize
                    font.bold: true
                    Layout.fillWidth: true
                }
                HoverButton {
                    objectName: "recheck_button"
                    label: "Check again"
                    enabled: screen.controller.action_widgets_enabled
                    bubble_text: "Fetch the community's mod list again\nand check every mod on disk."
                    onReleased: screen.controller.request_mods_recheck(true)
                }
            }
            ModListView {
                id: mods_list
                objectName: "mods_list"
                width: parent.width
                height: mods_options.height - y
                controller: screen.controller.mods_list
            }
        }

        // The game's options.
        ScrollView {
            id: arma_options
            objectName: "arma_options"
            anchors { left: mods_options.right; leftMargin: 30; right: parent.right; top: back.bottom; topMargin: 12; bottom: parent.bottom }
            contentWidth: availableWidth
            clip: true
            // Always shown: more options lie below the fold.
            ScrollBar.vertical: ScrollBar {
                objectName: "options_scrollbar"
                parent: arma_options
                x: arma_options.width - width
                y: arma_options.topPadding
                height: arma_options.availableHeight
                policy: ScrollBar.AlwaysOn
                contentItem: Rectangle { implicitWidth: 8; radius: 4; color: Theme.controlBorder }
                background: Rectangle { implicitWidth: 8; radius: 4; color: Theme.controlFill }
            }

            // Brings the control with the keyboard's focus into view.
            function show(item) {
                let inside = item
                while (inside && inside !== scrollview_content)
                    inside = inside.parent
                if (!inside)
                    return
                const flick = arma_options.contentItem
                const top = item.mapToItem(scrollview_content, 0, 0).y
                if (top < flick.contentY)
                    flick.contentY = top
                else if (top + item.height > flick.contentY + flick.height)
                    flick.contentY = top + item.height - flick.height
            }
            Connections {
                target: screen.Window.window
                function onActiveFocusItemChanged() {
                    const item = screen.Window.activeFocusItem
                    if (item && screen.visible)
                        arma_options.show(item)
                }
            }

            Column {
                id: scrollview_content
                objectName: "scrollview_content"
                width: arma_options.availableWidth - 14
                spacing: 14

                // Built from the game's option table.
                Repeater {
                    model: screen.controller.game_option_groups
                    delegate: OptionGroup {
                        id: group
                        required property string group_title
                        required property int columns
                        required property var options
                        width: scrollview_content.width
                        title: group_title
                        Grid {
                            id: grid
                            width: group.width
                            columns: group.columns
                            columnSpacing: 12
                            Repeater {
                                model: group.options
                                // A switch takes its own width; a text row the group's.
                                delegate: GameOptionRow {
                                    width: control === "check" ? implicitWidth : grid.width
                                    controller: screen.controller
                                }
                            }
                        }
                    }
                }
                OptionGroup {
                    width: parent.width
                    title: "Troubleshooting"
                    HoverButton {
                        objectName: "troubleshooting_button"
                        label: "Where are my programs?"
                        bubble_text: "Shows where the launcher finds Arma 3, Steam and TeamSpeak 3."
                        onReleased: screen.controller.show_troubleshooting()
                    }
                }
                OptionGroup {
                    width: parent.width
                    visible: screen.controller.devmode_shown
                    title: "Developer: torrent addresses"
                    DevmodeOptions {
                        width: parent.width
                        controller: screen.controller
                    }
                }
            }
        }
    }

    FileChooser {
        id: moddir_chooser
        open_at_once: false
        controller: FileChooserController {
            select_dir: true
            title: "Choose the mods directory"
            onPath_chosen: path => {
                const refusal = screen.controller.mods_directory_chosen(path)
                if (refusal !== "")
                    refuse(refusal)
            }
            onCanceled: screen.controller.mods_directory_canceled()
        }
    }
    Component {
        id: errorPopup
        ErrorPopup { destroy_when_closed: true }
    }
    Connections {
        target: screen.controller
        function onError_popup(title, message, details, width, height) {
            const props = { message: message, details: details }
            if (title !== "")
                props.title = title
            if (width > 0)
                props.width = width
            const popup = errorPopup.createObject(screen, props)
            if (height > 0)
                popup.height = height
            popup.chain_open()
        }
    }
}
