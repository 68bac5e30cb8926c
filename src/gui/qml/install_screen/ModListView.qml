import QtQuick
import QtQuick.Controls
import Launcher

// The rows of a mod list: name, location, a busy mark while the mod is
// re-pointed, a button to set its location by hand and, for optional mods,
// a check box.
ListView {
    id: view

    property ModListController controller: null
    property color color_odd: Qt.rgba(0, 0, 0, 0.55)
    property color color_even: Qt.rgba(0, 0, 0, 0.35)
    property int chosen_row: -1

    objectName: "mods_list_scrolled"
    clip: true
    enabled: controller ? controller.enabled : false
    model: controller
    Accessible.role: Accessible.List
    Accessible.name: "Mods"

    delegate: Rectangle {
        id: row
        required property string name
        required property string location
        required property bool optional
        required property bool selected
        required property bool busy
        required property int index
        width: view.width
        height: 44
        color: index % 2 ? view.color_even : view.color_odd

        CheckBox {
            id: select
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            visible: row.optional
            checked: row.selected
            onToggled: view.controller.set_mod_selection(row.index, checked)
            indicator: CheckIndicator { control: select }
            Accessible.name: "Use " + row.name
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            x: 40
            width: parent.width - 120
            Label {
                text: row.name
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSize
                font.bold: true
            }
            Label {
                id: location_label
                objectName: "mod_location"
                width: parent.width
                text: row.location
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: Theme.textDim
                font.family: Theme.fontFamily
                font.pixelSize: Theme.smallFontSize
                Accessible.role: Accessible.StaticText
                Accessible.name: row.name + ": " + text
                FullTextBubble { label: location_label }
            }
        }
        BusyIndicator {
            objectName: "status_image"
            anchors { right: locate.left; verticalCenter: parent.verticalCenter; rightMargin: 4 }
            width: 28
            height: 28
            running: row.busy
            visible: running
        }
        HoverButton {
            id: locate
            anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
            implicitWidth: 44
            label: "..."
            bubble_text: "Set the location of " + Theme.escaped(row.name) + " by hand."
            Accessible.name: "Set the location of " + row.name
            onReleased: {
                view.chosen_row = row.index
                chooser.controller.title = view.controller.chooser_title(row.index)
                chooser.controller.path = view.controller.chooser_start(row.index)
                chooser.open()
            }
        }
    }

    FileChooser {
        id: chooser
        open_at_once: false
        controller: FileChooserController {
            select_dir: true
            onPath_chosen: path => {
                const refusal = view.controller.select_success(view.chosen_row, path)
                if (refusal !== "")
                    refuse(refusal)
            }
        }
    }
    Component {
        id: questionBox
        YesNoBox {}
    }
    Connections {
        target: view.controller
        function onQuestion(token, text, title) {
            questionBox.createObject(view, { title: title, text: text,
                                             on_answer: yes => view.controller.answer(token, yes) }).chain_open()
        }
        function onError(message, details) {
            const props = { details: details, destroy_when_closed: true }
            if (message !== "")
                props.message = message
            errorPopup.createObject(view, props).chain_open()
        }
    }
    Component {
        id: errorPopup
        ErrorPopup {}
    }
}
