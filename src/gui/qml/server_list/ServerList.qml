import QtQuick
import QtQuick.Controls
import Launcher

// The game servers to choose from: a refresh entry at the top, shown while the
// pointer is over the list, one entry per server with its name and players,
// and the entry for playing without a server last. Folding animates max_height.
// The selected entry carries a white bar and a check mark, so that it is told
// apart from the one under the pointer.
Item {
    id: list

    property ServerListController controller: null
    property real entry_height: 40
    property int entries_shown: 6
    readonly property real folded_height: 0
    readonly property int entry_count: controller ? controller.entries.count : 0
    // The refresh entry and the entries, at most entries_shown of them without scrolling.
    readonly property real unfolded_height: (Math.min(entry_count, entries_shown) + 1)
                                            * (entry_height + servers_list.spacing)
    property real max_height: controller && !controller.folded ? unfolded_height : folded_height

    objectName: "server_list"
    height: max_height
    visible: height > 0
    clip: true
    enabled: controller ? controller.enabled : false
    Accessible.role: Accessible.List
    Accessible.name: "Servers"
    Accessible.description: controller ? controller.text : ""

    // Folding eases out, unfolding eases in.
    Behavior on max_height {
        NumberAnimation {
            duration: 500
            easing.type: list.controller && list.controller.folded ? Easing.OutCirc : Easing.InCirc
        }
    }

    HoverBehavior {
        id: hover
        target: list
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        Column {
            id: servers_list
            objectName: "servers_list"
            width: parent.width
            spacing: 2

            HoverButton {
                id: refresh_entry
                objectName: "server_refresh"
                width: servers_list.width
                implicitHeight: list.entry_height
                label: list.controller && list.controller.refreshing ? "Refreshing..." : "Refresh"
                // Hidden while the pointer is elsewhere, pressable either way.
                opacity: hover.mouse_hover ? 1 : 0
                enabled: list.controller ? list.controller.refresh_enabled : false
                Accessible.name: "Refresh the servers"
                onReleased: list.controller.refresh()
            }

            Repeater {
                model: list.controller ? list.controller.entries : null
                delegate: HoverButton {
                    id: entry
                    required property string name
                    required property string players
                    required property bool selected
                    required property int index

                    objectName: "server_entry_" + index
                    width: servers_list.width
                    implicitHeight: list.entry_height
                    label: name
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: players === "" ? name : name + ", players " + players
                    Accessible.checkable: true
                    Accessible.checked: selected
                    onReleased: list.controller.select(index)

                    contentItem: Item {
                        Rectangle {
                            objectName: "selected_mark"
                            visible: entry.selected
                            anchors { left: parent.left; leftMargin: 2 - entry.leftPadding
                                      top: parent.top; topMargin: 2 - entry.topPadding
                                      bottom: parent.bottom; bottomMargin: 2 - entry.bottomPadding }
                            width: 5
                            color: Theme.text
                        }
                        Text {
                            id: check_mark
                            anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
                            width: entry.selected ? implicitWidth + 6 : 0
                            visible: entry.selected
                            text: "\u2713"
                            color: entry.controller.text_color
                            font: entry.font
                        }
                        Text {
                            id: name_text
                            objectName: "server_name"
                            anchors { left: check_mark.right
                                      right: players_text.left; rightMargin: 8
                                      verticalCenter: parent.verticalCenter }
                            text: entry.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: entry.controller.text_color
                            font: entry.font
                            FullTextBubble { label: name_text }
                        }
                        Text {
                            id: players_text
                            objectName: "server_players"
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            text: entry.players
                            color: entry.controller.text_color
                            font.family: entry.font.family
                            font.pixelSize: entry.font.pixelSize
                        }
                    }
                }
            }
        }
    }
}
