import QtQuick
import QtQuick.Controls
import QtTest
import Launcher

Item {
    id: root
    width: 800
    height: 700

    Component {
        id: messageBox
        MessageBox {}
    }
    Component {
        id: errorPopup
        ErrorPopup {}
    }
    Component {
        id: yesNoBox
        YesNoBox { destroy_when_closed: false }
    }

    TestCase {
        name: "Popups"
        when: windowShown

        function test_chain_opens_three_popups_in_call_order() {
            const boxes = [1, 2, 3].map(i => createTemporaryObject(messageBox, root, { text: "Box " + i }))
            boxes.forEach(b => b.chain_open())
            tryCompare(boxes[0], "opened", true)
            compare(boxes[1].visible, false)
            compare(boxes[2].visible, false)
            compare(PopupChain.count, 3)
            boxes[0].dismiss()
            tryCompare(boxes[1], "opened", true)
            compare(boxes[2].visible, false)
            boxes[1].dismiss()
            tryCompare(boxes[2], "opened", true)
            boxes[2].dismiss()
            tryCompare(PopupChain, "count", 0)
        }

        function test_error_popup_details_are_on_the_clipboard_at_once() {
            const first = createTemporaryObject(errorPopup, root, { details: "first trace" })
            compare(UiServices.clipboard_text(), "first trace")
            const second = createTemporaryObject(errorPopup, root, { details: "second trace" })
            first.chain_open()
            second.chain_open()
            tryCompare(first, "opened", true)
            compare(UiServices.clipboard_text(), "second trace")
            first.dismiss()
            tryCompare(second, "opened", true)
            second.dismiss()
            tryCompare(PopupChain, "count", 0)
        }

        function test_markup_off_shows_the_tags_as_text() {
            const box = createTemporaryObject(messageBox, root,
                                              { text: "[ref=http://x]go[/ref] [b]b[/b]", markup: false })
            box.open()
            tryCompare(box, "opened", true)
            const label = findChild(box.contentItem, "message")
            verify(label !== null)
            verify(label.text.indexOf("[ref=http://x]go[/ref] [b]b[/b]") >= 0, label.text)
            verify(label.text.indexOf("<a") < 0 && label.text.indexOf("<b>") < 0, label.text)
            box.markup = true
            verify(label.text.indexOf("<a href=\"http://x\"") >= 0, label.text)
            box.dismiss()
        }

        function test_a_box_whose_handler_refuses_cannot_be_closed() {
            const box = createTemporaryObject(messageBox, root,
                                              { text: "Wait", hide_button: true, on_dismiss: p => true })
            box.open()
            tryCompare(box, "opened", true)
            mouseClick(root, 5, 5)
            box.dismiss()
            wait(50)
            compare(box.opened, true)
            box.on_dismiss = null
            box.dismiss()
            tryCompare(box, "visible", false)
        }

        // Each box opens with the keyboard's focus on its default button, which
        // Enter presses; Escape gives the box's own answer. A box without a
        // button (one that the program closes) stays.
        function test_keys_answer_a_box_data() {
            return [
                { tag: "message, Enter", box: messageBox, props: { text: "Hi" }, focused: "Ok",
                  key: Qt.Key_Return, closes: true },
                { tag: "message, Escape", box: messageBox, props: { text: "Hi" }, focused: "Ok",
                  key: Qt.Key_Escape, closes: true },
                { tag: "error, Escape", box: errorPopup, props: { details: "trace" }, focused: "Ok",
                  key: Qt.Key_Escape, closes: true },
                { tag: "question, Enter", box: yesNoBox, props: { text: "Sure?" }, focused: "No",
                  key: Qt.Key_Return, closes: true, answer: false },
                { tag: "question, Escape", box: yesNoBox, props: { text: "Sure?" }, focused: "No",
                  key: Qt.Key_Escape, closes: true, answer: false },
                { tag: "lasting message, Escape", box: messageBox,
                  props: { text: "Wait", hide_button: true }, focused: "", key: Qt.Key_Escape, closes: false },
            ]
        }
        function test_keys_answer_a_box(data) {
            const answers = []
            const props = Object.assign({ on_answer: yes => answers.push(yes) }, data.props)
            if (data.box !== yesNoBox)
                delete props.on_answer
            const box = createTemporaryObject(data.box, root, props)
            box.open()
            tryCompare(box, "opened", true)
            const focused = root.Window.activeFocusItem
            if (data.focused !== "") {
                compare(focused.text, data.focused)
                verify(focused.focus_ring_shown, "the focus ring shows")
            }
            keyClick(data.key)
            if (data.closes)
                tryCompare(box, "visible", false)
            else {
                wait(50)
                compare(box.opened, true)
                box.close()
            }
            if (data.answer !== undefined)
                compare(answers, [data.answer])
            verify(box.shown_title !== "", "every box has a title")
        }

        function test_auto_dismiss_closes_on_a_press_outside() {
            const box = createTemporaryObject(errorPopup, root, { auto_dismiss: true })
            box.open()
            tryCompare(box, "opened", true)
            mousePress(root, 5, 5)
            mouseRelease(root, 5, 5)
            tryCompare(box, "visible", false)
        }
    }
}
