import QtQuick
import QtQuick.Controls
import QtTest
import Launcher

Item {
    id: root
    width: 300
    height: 200

    ListView {
        id: list
        x: 0
        y: 50
        width: 200
        height: 100
        clip: true
        model: 10
        delegate: HoverButton {
            required property int index
            objectName: "button" + index
            width: 200
            height: 50
            label: "Item " + index
        }
    }

    TestCase {
        name: "Hover"
        when: windowShown

        function button(i) {
            return list.itemAtIndex(i)
        }

        function test_scrolled_out_of_sight_is_never_hovered() {
            const first = button(0)
            verify(first !== null)
            mouseMove(root, 20, 60)
            tryCompare(first, "mouse_hover", true)
            // Scroll the first two items out of the view.
            list.contentY = 100
            mouseMove(root, 20, 62)
            compare(first.mouse_hover, false)
            // Where the first item would be drawn, above the view, nothing is hovered.
            mouseMove(root, 20, 10)
            compare(first.mouse_hover, false)
            const third = button(2)
            mouseMove(root, 20, 70)
            compare(third.mouse_hover, true)
            compare(first.mouse_hover, false)
        }
    }
}
