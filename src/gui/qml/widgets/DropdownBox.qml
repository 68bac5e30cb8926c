import QtQuick
import QtQuick.Controls
import Launcher

// A selector showing the chosen text and a "V" square; pressing it opens the list.
Item {
    id: box

    property DropdownController controller: DropdownController {
        selection_color: Theme.selection
    }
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
            width: box.height
            height: box.height
            bcolor: box.controller.square_color
            text: "V"
            label.horizontalAlignment: Text.AlignHCenter
            label.anchors.leftMargin: 0
            label.anchors.rightMargin: 0
        }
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
        background: null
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
