import QtQuick
import QtQuick.Controls
import QtTest
import Launcher

Item {
    id: root
    width: 300
    height: 300

    ListView {
        id: list
        x: 0
        y: 120
        width: 200
        height: 100
        clip: true
        model: 10
        delegate: HoverButton {
            required property int index
            width: 200
            height: 50
            label: "Item " + index
        }
    }

    TestCase {
        name: "Hover"
        when: windowShown

        function test_scrolled_out_of_sight_is_never_hovered() {
            const first = list.itemAtIndex(0)
            verify(first !== null)
            mouseMove(root, 20, 130)
            tryCompare(first, "mouse_hover", true)
            // Scroll the first two items up out of the view: the first one
            // would now be drawn at 20..70, above the view.
            list.contentY = 100
            verify(list.itemAtIndex(0) === first)
            mouseMove(root, 20, 40)
            compare(first.mouse_hover, false)
            mouseMove(root, 20, 45)
            compare(first.mouse_hover, false)
            // The third item is where the first one was.
            const third = list.itemAtIndex(2)
            mouseMove(root, 20, 130)
            compare(third.mouse_hover, true)
            compare(first.mouse_hover, false)
        }
    }
}
