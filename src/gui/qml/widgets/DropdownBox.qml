import QtQuick
import QtQuick.Controls
import Launcher

// A selector showing the chosen text and a square with a downward arrow;
// pressing it, or Enter or the space bar while it has the focus, opens the
// list. chosen(value) tells of the player's choice.
Item {
    id: box

    property DropdownController controller: DropdownController {
        selection_color: Theme.buttonHover
    }
    signal chosen(string value)
    property var values: []
    property string default_value: ""
    property string name: ""
    readonly property string text: controller.text
    readonly property alias list: list

    function open_list() { list.open() }
    onValuesChanged: controller.values = values
    onDefault_valueChanged: controller.default_value = default_value
    Component.onCompleted: {
        controller.default_value = default_value
        controller.values = values
    }
    implicitWidth: 220
    implicitHeight: 30
    activeFocusOnTab: true
    Keys.onReturnPressed: open_list()
    Keys.onEnterPressed: open_list()
    Keys.onSpacePressed: open_list()
    // The arrow keys step through the values without opening the list.
    Keys.onUpPressed: step(-1)
    Keys.onDownPressed: step(1)
    function step(by) {
        const values = controller.values
        const next = values.indexOf(controller.text) + by
        if (next < 0 || next >= values.length)
            return
        controller.select(values[next])
        chosen(values[next])
    }

    Accessible.role: Accessible.ComboBox
    Accessible.name: name !== "" ? name : text
    Accessible.onPressAction: open_list()

    HoverBehavior {
        id: hover
        target: box
    }
    Binding {
        target: box.controller
        property: "hovered"
        value: hover.mouse_hover
    }
    Binding {
        target: box.controller
        property: "disabled"
        value: !box.enabled
    }

    Row {
        anchors.fill: parent
        spacing: 0
        LabelB {
            width: box.width - box.height
            height: box.height
            bcolor: Qt.rgba(0, 0, 0, 0.3)
            text: box.controller.text
        }
        LabelB {
            objectName: "arrow"
            width: box.height
            height: box.height
            bcolor: box.controller.square_color
            text: "\u25BE"
            label.horizontalAlignment: Text.AlignHCenter
            label.anchors.leftMargin: 0
            label.anchors.rightMargin: 0
        }
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: Theme.controlBorder
        border.width: 1
    }
    Rectangle {
        objectName: "focus_ring"
        visible: box.activeFocus
        anchors.fill: parent
        anchors.margins: 3
        color: "transparent"
        border.color: Theme.focusRing
        border.width: 2
    }

    MouseArea {
        anchors.fill: parent
        onClicked: box.open_list()
    }

    Popup {
        id: list
        y: box.height
        width: box.width
        padding: 0
        background: Rectangle { color: Theme.popupBackground; border.color: Theme.controlBorder }
        // The focus goes back to the box when the list closes, if it had it.
        property bool refocus: false
        onAboutToShow: refocus = box.activeFocus
        onClosed: if (refocus) box.forceActiveFocus(Qt.TabFocusReason)
        contentItem: Column {
            Repeater {
                model: box.controller.values
                delegate: LabelB {
                    id: entry
                    required property string modelData
                    objectName: "entry " + modelData
                    width: list.width
                    height: 25
                    text: modelData
                    bcolor: box.controller.entry_color(entryHover.mouse_hover)
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData
                    Accessible.onPressAction: entry.choose()
                    function choose() {
                        box.controller.select(modelData)
                        list.close()
                        box.chosen(modelData)
                    }
                    HoverBehavior {
                        id: entryHover
                        target: entry
                    }
                    MouseArea {
                        anchors.fill: parent
                        onReleased: entry.choose()
                    }
                }
            }
        }
    }
}
