import QtQuick
import QtTest
import Launcher

Item {
    id: root
    width: 400
    height: 300

    DynamicButton {
        id: dynamic
        x: 10
        y: 10
    }
    StatusImage {
        id: status
        x: 10
        y: 100
        source_map: ({ "default": "file://" + testDir + "/blue.png",
                       "attention": "file://" + testDir + "/red.png" })
    }
    DropdownBox {
        id: dropdown
        x: 10
        y: 200
        values: ["one", "two", "three"]
    }

    TestCase {
        name: "Widgets"
        when: windowShown

        function test_dynamic_button_with_an_unknown_state() {
            let pressed = 0
            dynamic.states.bind_state("play", "PLAY")
            dynamic.states.triggered.connect(state => { if (state === "play") pressed++ })
            dynamic.states.set_button_state("play")
            compare(dynamic.text, "PLAY")
            mouseClick(dynamic)
            compare(pressed, 1)
            dynamic.states.set_button_state("nope")
            compare(dynamic.text, "<no text>")
            compare(dynamic.states.get_button_state(), null)
            mouseClick(dynamic)
            compare(pressed, 1)
        }

        function test_status_image_stays_while_attention() {
            const image = findChild(status, "image")
            verify(image.item !== null)
            status.controller.set_image("attention")
            status.controller.hide()
            verify(image.item !== null)
            compare(image.item.source.toString(), "file://" + testDir + "/red.png")
            status.controller.hide(true)
            compare(image.item, null)
            status.controller.show()
            verify(image.item !== null)
            status.controller.set_default_image()
            status.controller.hide()
            compare(image.item, null)
            status.controller.show()
        }

        function test_dropdown_opens_its_list_and_shows_the_choice() {
            compare(dropdown.text, "one")
            mouseClick(dropdown)
            tryCompare(dropdown.list, "opened", true)
            const entry = findChild(dropdown.list.contentItem, "entry three")
            verify(entry !== null)
            mouseClick(entry)
            compare(dropdown.text, "three")
            tryCompare(dropdown.list, "visible", false)
        }
    }
}
